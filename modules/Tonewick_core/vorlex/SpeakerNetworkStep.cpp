/*
 * Evaluates the small speaker network for one sample with AVX2 registers. setWeights() copies the
 * three dense layers out of a loaded network into aligned arrays, and forward() then uses only
 * those copies, so later changes to the network need another setWeights(). Callers must ask
 * isAvailable() first, as forward() holds instructions that other processors cannot execute.
 */
#include "Tonewick_core/vorlex/SpeakerNetworkStep.h"

#include "fast_math/FastTanh.h"
#include "neural_net/cpu/KernelSelection.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>

bool SpeakerNetworkStep::isAvailable() noexcept
{
    return neural::cpuHasAvx2AndFma();
}

void SpeakerNetworkStep::setWeights (const SpeakerDynamicsSTN& network) noexcept
{
    // Layers 1 and 3 are the tanh activations and hold no weights, so only 0, 2 and 4 are copied.
    // Weights lie column by column: the first 16 belong to the input, the next 16 to the state.
    const auto& first = network.get<0>();
    std::copy_n (first.getColumns(), units, firstFromInput.begin());
    std::copy_n (first.getColumns() + units, units, firstFromState.begin());
    std::copy_n (first.getBias(), units, firstBias.begin());

    const auto& hidden = network.get<2>();
    std::copy_n (hidden.getColumns(), units * units, second.begin());
    std::copy_n (hidden.getBias(), units, secondBias.begin());

    const auto& last = network.get<4>();
    std::copy_n (last.getColumns(), units, output.begin());
    outputBias = last.getBias()[0];
}

__attribute__ ((target ("avx2,fma"))) float SpeakerNetworkStep::forward (float x, float s) const noexcept
{
    const auto xs = _mm256_set1_ps (x), ss = _mm256_set1_ps (s);

    // First layer, in the layered network's order: bias, then the input's, then the state's.
    alignas (32) float h1[units];
    for (int half = 0; half < 2; ++half)
    {
        // Eight floats fill a register, so the 16 units take two rounds, at offsets 0 and 8; both
        // keep the 32-byte alignment that the loads and stores require.
        const auto k = 8 * half;
        auto sum = _mm256_fmadd_ps (_mm256_load_ps (firstFromInput.data() + k), xs, _mm256_load_ps (firstBias.data() + k));
        sum = _mm256_fmadd_ps (_mm256_load_ps (firstFromState.data() + k), ss, sum);
        _mm256_store_ps (h1 + k, fastmath::avx2::tanh (sum));
    }

    // Second layer: even and odd inputs summed apart, so the chains of dependent additions are
    // half as long.
    auto evenLow = _mm256_load_ps (secondBias.data()), evenHigh = _mm256_load_ps (secondBias.data() + 8);
    // The odd sums start at zero because the even ones already carry the bias; starting both from
    // it would count it twice.
    auto oddLow = _mm256_setzero_ps(), oddHigh = _mm256_setzero_ps();
    for (int j = 0; j < units; j += 2)
    {
        const auto even = _mm256_broadcast_ss (h1 + j), odd = _mm256_broadcast_ss (h1 + j + 1);
        // Column j starts at j * 16; for j = 2 the even column begins at 32 and the odd one, for
        // input 3, at 48.
        const auto* column = second.data() + j * units;
        evenLow = _mm256_fmadd_ps (_mm256_load_ps (column), even, evenLow);
        evenHigh = _mm256_fmadd_ps (_mm256_load_ps (column + 8), even, evenHigh);
        oddLow = _mm256_fmadd_ps (_mm256_load_ps (column + units), odd, oddLow);
        oddHigh = _mm256_fmadd_ps (_mm256_load_ps (column + units + 8), odd, oddHigh);
    }
    const auto h2Low = fastmath::avx2::tanh (_mm256_add_ps (evenLow, oddLow));
    const auto h2High = fastmath::avx2::tanh (_mm256_add_ps (evenHigh, oddHigh));

    // Output: a dot product of the sixteen units.
    auto products = _mm256_mul_ps (_mm256_load_ps (output.data()), h2Low);
    products = _mm256_fmadd_ps (_mm256_load_ps (output.data() + 8), h2High, products);
    // Folds eight lanes to four, then two, then one, so the last addition needs only the lowest
    // lane.
    auto quad = _mm_add_ps (_mm256_castps256_ps128 (products), _mm256_extractf128_ps (products, 1));
    quad = _mm_add_ps (quad, _mm_movehl_ps (quad, quad));
    quad = _mm_add_ss (quad, _mm_movehdup_ps (quad));
    const auto y = outputBias + _mm_cvtss_f32 (quad);

    // The result feeds back into the state, so one NaN let through would stay there for every
    // later sample; 0 leaves the state where it is for this step.
    return std::isfinite (y) ? y : 0.0f;
}
