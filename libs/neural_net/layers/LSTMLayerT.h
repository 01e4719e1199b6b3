#pragma once

#include "fast_math/FastTanh.h"
#include "neural_net/cpu/KernelSelection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

namespace neural
{
/** How an LSTM layer adapts to a sample rate above its training rate. */
enum class SampleRateCorrection
{
    none,        // the ordinary LSTM: the state of the previous step is fed back
    integerDelay // the state fed back is the one from D steps earlier (D set by prepare())
};

/** One LSTM layer of `Units` cells over `InSize` inputs, evaluated one time step at a time.

    Maths as PyTorch's nn.LSTM (gate order input, forget, cell, output):
        i = sigmoid(Wi x + Ui h + bi)    f = sigmoid(Wf x + Uf h + bf)
        g = tanh(Wg x + Ug h + bg)       o = sigmoid(Wo x + Uo h + bo)
        c' = f c + i g                   h' = o tanh(c')
    where b is the sum of PyTorch's bias_ih and bias_hh. With SampleRateCorrection::integerDelay
    the (h, c) on the right-hand side are those computed D steps earlier, which stretches the
    network's memory by D when it runs at D times its training rate; D = 1 is the ordinary LSTM.

    Real-time use: forward() and reset() allocate nothing, lock nothing and throw nothing. The
    weight setters and prepare() must not run while another thread calls forward().
    Safety: state values below 1e-20 in magnitude are flushed to zero so that denormals cannot
    build up in silence, and a step that produces a non-finite state clears the state (its
    outputs are zero) instead of leaving NaN or infinity in the recurrence.

    Weights are stored gate-interleaved: for every block of eight cells and every input column,
    the eight input-gate, forget-gate, cell and output-gate weights lie next to each other, so a
    time step is a run of fused multiply-adds over contiguous memory, followed by the activations
    of whole vectors.
*/
template <typename T, int InSize, int Units, SampleRateCorrection Correction = SampleRateCorrection::none>
class LSTMLayerT
{
    static_assert (std::is_same_v<T, float>, "the layers compute in float");
    static_assert (InSize > 0 && Units > 0, "an LSTM layer needs inputs and cells");

public:
    static constexpr int inSize = InSize;
    static constexpr int outSize = Units;
    static constexpr SampleRateCorrection sampleRateCorrection = Correction;

    LSTMLayerT()
    {
        weights.fill (0.0f);
        bias.fill (0.0f);
        gathered.fill (0.0f);
        setDelay (1);
    }

    /** Sets the recurrent delay D (at least 1) and clears the state. Allocates: call it while
        preparing, not on the audio thread. */
    void prepare (int delaySamples) requires (Correction == SampleRateCorrection::integerDelay)
    {
        setDelay (std::max (1, delaySamples));
    }

    int getDelay() const noexcept { return numSlots - 1; }

    /** Clears the recurrent state (and, with a delay, its whole history). */
    void reset() noexcept
    {
        std::fill (stateStorage.begin(), stateStorage.end(), 0.0f);
        writeSlot = 0;
        latestSlot = numSlots - 1;
    }

    /** One time step over InSize input values. */
    void forward (const float* input) noexcept
    {
        const int readSlot = writeSlot + 1 == numSlots ? 0 : writeSlot + 1;
        const float* previous = slot (readSlot);
        float* next = slot (writeSlot);

        std::copy (input, input + InSize, gathered.begin());
        std::copy (previous, previous + Units, gathered.begin() + InSize);

        const bool finite =
#if FASTMATH_HAS_X86_KERNELS
            vectorKernel ? stepAvx2 (previous + paddedUnits, next) :
#endif
                           stepBaseline (previous + paddedUnits, next);

        if (! finite)
        {
            reset();
            return;
        }

        latestSlot = writeSlot;
        writeSlot = writeSlot + 1 == numSlots ? 0 : writeSlot + 1;
    }

    /** The hidden state of the latest step: `Units` values. */
    const float* getOutputs() const noexcept { return slot (latestSlot); }

    /** The cell state of the latest step: `Units` values. */
    const float* getCellState() const noexcept { return slot (latestSlot) + paddedUnits; }

    /** Input weights in PyTorch's weight_ih layout transposed: InSize rows of 4 * Units values,
        entry [j][gate * Units + cell]. Returns false, changing nothing, when the shape is wrong. */
    bool setWVals (const std::vector<std::vector<float>>& inputByGateRow)
    {
        if (! hasShape (inputByGateRow, InSize, 4 * Units))
            return false;

        for (int j = 0; j < InSize; ++j)
            setColumn (j, inputByGateRow[(size_t) j]);
        return true;
    }

    /** Recurrent weights in PyTorch's weight_hh layout transposed: Units rows of 4 * Units
        values, entry [k][gate * Units + cell]. Returns false, changing nothing, on a wrong shape. */
    bool setUVals (const std::vector<std::vector<float>>& hiddenByGateRow)
    {
        if (! hasShape (hiddenByGateRow, Units, 4 * Units))
            return false;

        for (int k = 0; k < Units; ++k)
            setColumn (InSize + k, hiddenByGateRow[(size_t) k]);
        return true;
    }

    /** The summed bias (bias_ih + bias_hh), 4 * Units values in gate order. Returns false,
        changing nothing, on a wrong size. */
    bool setBVals (const std::vector<float>& gateBias)
    {
        if (gateBias.size() != (size_t) (4 * Units))
            return false;

        for (int gate = 0; gate < 4; ++gate)
            for (int cell = 0; cell < Units; ++cell)
                bias[(size_t) (cell / 8 * 32 + gate * 8 + cell % 8)] = gateBias[(size_t) (gate * Units + cell)];
        return true;
    }

    /** Chooses the arithmetic kernel (automatic by default); both give the same results within
        rounding. */
    void setKernel (Kernel kernel) noexcept { vectorKernel = usesVectorKernel (kernel); }
    bool isUsingVectorKernel() const noexcept { return vectorKernel; }

private:
    static constexpr int paddedUnits = (Units + 7) / 8 * 8;
    static constexpr int numBlocks = paddedUnits / 8;
    static constexpr int numColumns = InSize + Units;
    static constexpr int blockStride = numColumns * 32;
    static constexpr int slotSize = 2 * paddedUnits; // h, then c
    static constexpr float flushThreshold = 1.0e-20f;

    // weights[block * blockStride + column * 32 + gate * 8 + lane] weighs input column `column`
    // (x first, then h) into gate `gate` of cell block * 8 + lane. Padding cells stay zero.
    alignas (32) std::array<float, (size_t) (numBlocks * blockStride)> weights;
    alignas (32) std::array<float, (size_t) (numBlocks * 32)> bias;
    alignas (32) std::array<float, (size_t) numColumns> gathered; // x, then the fed-back h

    std::vector<float> stateStorage; // numSlots slots of slotSize floats: a ring of past states
    int numSlots = 2;
    int writeSlot = 0;
    int latestSlot = 1;
    bool vectorKernel = usesVectorKernel (Kernel::automatic);

    float* slot (int index) noexcept { return stateStorage.data() + (size_t) index * slotSize; }
    const float* slot (int index) const noexcept { return stateStorage.data() + (size_t) index * slotSize; }

    void setDelay (int delay)
    {
        // Step t writes slot t mod (D + 1) and reads slot (t + 1) mod (D + 1), written at t - D.
        numSlots = delay + 1;
        stateStorage.assign ((size_t) (numSlots * slotSize), 0.0f);
        reset();
    }

    static bool hasShape (const std::vector<std::vector<float>>& m, int rows, int cols)
    {
        return m.size() == (size_t) rows
            && std::all_of (m.begin(), m.end(), [cols] (const auto& row) { return row.size() == (size_t) cols; });
    }

    void setColumn (int column, const std::vector<float>& gateRows)
    {
        for (int gate = 0; gate < 4; ++gate)
            for (int cell = 0; cell < Units; ++cell)
                weights[(size_t) (cell / 8 * blockStride + column * 32 + gate * 8 + cell % 8)]
                    = gateRows[(size_t) (gate * Units + cell)];
    }

    static float flushTiny (float v) noexcept { return std::abs (v) < flushThreshold ? 0.0f : v; }

    bool stepBaseline (const float* previousCell, float* next) noexcept
    {
        float cellSum = 0.0f;

        for (int block = 0; block < numBlocks; ++block)
        {
            const float* w = weights.data() + block * blockStride;
            float acc[32];
            std::copy_n (bias.data() + block * 32, 32, acc);

            for (int column = 0; column < numColumns; ++column)
            {
                const float v = gathered[(size_t) column];
                for (int k = 0; k < 32; ++k)
                    acc[k] += v * w[column * 32 + k];
            }

            for (int lane = 0; lane < 8; ++lane)
            {
                const int cell = block * 8 + lane;
                const float i = fastmath::fastSigmoid (acc[lane]);
                const float f = fastmath::fastSigmoid (acc[8 + lane]);
                const float g = fastmath::fastTanh (acc[16 + lane]);
                const float o = fastmath::fastSigmoid (acc[24 + lane]);
                const float c = f * previousCell[cell] + i * g;
                cellSum += c;
                next[paddedUnits + cell] = flushTiny (c);
                next[cell] = flushTiny (o * fastmath::fastTanh (c));
            }
        }

        return std::isfinite (cellSum);
    }

#if FASTMATH_HAS_X86_KERNELS
    __attribute__ ((target ("avx2,fma"))) bool stepAvx2 (const float* previousCell, float* next) noexcept
    {
        const __m256 signBit = _mm256_set1_ps (-0.0f);
        const __m256 threshold = _mm256_set1_ps (flushThreshold);
        __m256 cellSum = _mm256_setzero_ps();

        for (int block = 0; block < numBlocks; ++block)
        {
            const float* w = weights.data() + block * blockStride;
            const float* b = bias.data() + block * 32;

            // Two sets of accumulators over even and odd columns keep eight FMA chains in flight.
            __m256 a0 = _mm256_load_ps (b), a1 = _mm256_load_ps (b + 8), a2 = _mm256_load_ps (b + 16), a3 = _mm256_load_ps (b + 24);
            __m256 e0 = _mm256_setzero_ps(), e1 = _mm256_setzero_ps(), e2 = _mm256_setzero_ps(), e3 = _mm256_setzero_ps();

            int column = 0;
            for (; column + 1 < numColumns; column += 2)
            {
                const float* wc = w + column * 32;
                const __m256 v = _mm256_broadcast_ss (gathered.data() + column);
                const __m256 u = _mm256_broadcast_ss (gathered.data() + column + 1);
                a0 = _mm256_fmadd_ps (v, _mm256_load_ps (wc), a0);
                a1 = _mm256_fmadd_ps (v, _mm256_load_ps (wc + 8), a1);
                a2 = _mm256_fmadd_ps (v, _mm256_load_ps (wc + 16), a2);
                a3 = _mm256_fmadd_ps (v, _mm256_load_ps (wc + 24), a3);
                e0 = _mm256_fmadd_ps (u, _mm256_load_ps (wc + 32), e0);
                e1 = _mm256_fmadd_ps (u, _mm256_load_ps (wc + 40), e1);
                e2 = _mm256_fmadd_ps (u, _mm256_load_ps (wc + 48), e2);
                e3 = _mm256_fmadd_ps (u, _mm256_load_ps (wc + 56), e3);
            }
            if constexpr (numColumns % 2 != 0)
            {
                const float* wc = w + column * 32;
                const __m256 v = _mm256_broadcast_ss (gathered.data() + column);
                a0 = _mm256_fmadd_ps (v, _mm256_load_ps (wc), a0);
                a1 = _mm256_fmadd_ps (v, _mm256_load_ps (wc + 8), a1);
                a2 = _mm256_fmadd_ps (v, _mm256_load_ps (wc + 16), a2);
                a3 = _mm256_fmadd_ps (v, _mm256_load_ps (wc + 24), a3);
            }

            const __m256 i = fastmath::avx2::sigmoid (_mm256_add_ps (a0, e0));
            const __m256 f = fastmath::avx2::sigmoid (_mm256_add_ps (a1, e1));
            const __m256 g = fastmath::avx2::tanh (_mm256_add_ps (a2, e2));
            const __m256 o = fastmath::avx2::sigmoid (_mm256_add_ps (a3, e3));

            const __m256 c = _mm256_fmadd_ps (f, _mm256_loadu_ps (previousCell + block * 8), _mm256_mul_ps (i, g));
            const __m256 h = _mm256_mul_ps (o, fastmath::avx2::tanh (c));
            cellSum = _mm256_add_ps (cellSum, c);

            // Keep a value only when |v| >= threshold (false for NaN, but NaN is caught below).
            const __m256 keepC = _mm256_cmp_ps (_mm256_andnot_ps (signBit, c), threshold, _CMP_GE_OQ);
            const __m256 keepH = _mm256_cmp_ps (_mm256_andnot_ps (signBit, h), threshold, _CMP_GE_OQ);
            _mm256_storeu_ps (next + paddedUnits + block * 8, _mm256_and_ps (c, keepC));
            _mm256_storeu_ps (next + block * 8, _mm256_and_ps (h, keepH));
        }

        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, cellSum);
        float sum = 0.0f;
        for (float v : lanes)
            sum += v;
        return std::isfinite (sum);
    }
#endif
};
} // namespace neural
