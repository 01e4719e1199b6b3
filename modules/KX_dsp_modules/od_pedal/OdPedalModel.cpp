// GCC 12 flags its own AVX-512 intrinsics as uninitialised once the network's kernels are
// inlined here (GCC bug 105593, fixed in GCC 13).
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ < 13
 #pragma GCC diagnostic ignored "-Wuninitialized"
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "KX_dsp_modules/od_pedal/OdPedalModel.h"

#include "neural_net/loaders/StateDictLoader.h"

#include <cmath>

namespace kx
{
template <int numUnits>
juce::Result OdPedalModel<numUnits>::loadFromJson (const char* data, int size)
{
    auto result = data == nullptr || size <= 0
                      ? juce::Result::fail ("no model data")
                      : neural::loadRecurrentModelFromText (data, (size_t) size, model);

    // Set on every attempt, so a failed reload also clears the flag and warmUp() then does
    // nothing.
    loaded = result.wasOk();
    return result;
}

template <int numUnits>
void OdPedalModel<numUnits>::prepare (int delay, double rate)
{
    sampleRate = rate;
    model.template get<0>().prepare (juce::jmax (1, delay));
    model.reset();
    dcBlocker.prepare (rate);
}

template <int numUnits>
void OdPedalModel<numUnits>::warmUp()
{
    if (! loaded)
        return;

    model.reset();
    dcBlocker.reset();

    // The fallback serves a call made before prepare(). At 96000 Hz the noise lasts 28800 samples
    // and the silence at most 192000, which is 375 chunks.
    const auto rate = sampleRate > 0.0 ? sampleRate : 96000.0;
    constexpr int chunk = 512;

    juce::Random random (warmUpSeed);
    const auto noiseSamples = (int) std::floor (0.3 * rate);
    for (int i = 0; i < noiseSamples; ++i)
        processSample ((random.nextFloat() * 2.0f - 1.0f) * 0.001f);

    const auto maxSilentSamples = (juce::int64) std::floor (2.0 * rate);
    juce::int64 silentSamples = 0;
    float mean = 0.0f;
    // Runs at least one chunk and checks the limit only between chunks, so it can overshoot by up
    // to 511 samples. The negated comparison treats a NaN mean as unsettled, and the limit then
    // ends the loop.
    do
    {
        float sum = 0.0f;
        for (int i = 0; i < chunk; ++i)
            sum += processSample (0.0f);
        silentSamples += chunk;
        mean = sum / (float) chunk;
    } while (! (std::abs (mean) < 1.0e-4f) && silentSamples < maxSilentSamples);
}

// The member templates are defined in this source file, so each network size in use needs an
// instantiation here and its extern declaration in the header.
template class OdPedalModel<12>;
} // namespace kx
