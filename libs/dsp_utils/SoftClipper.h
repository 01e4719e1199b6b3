#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace dsputils
{
/**
    Odd-degree polynomial soft clipper.

    The curve is f(u) = u - u^degree / degree on u in [-1, 1], with the input scaled so that the
    slope at zero is 1 and the output scaled so that it saturates at exactly +/-1. It is smooth
    (degree - 1 continuous derivatives vanish at the knee), so a higher degree gives a harder
    knee with less low-level colouring. Inputs beyond the knee (|x| >= degree / (degree - 1))
    are held at +/-1.
*/
template <int degree, typename SampleType = float>
class SoftClipper
{
    static_assert (degree >= 3 && degree % 2 == 1, "the clipper needs an odd degree of at least 3");

public:
    /** The input level at which the output reaches +/-1. */
    static constexpr SampleType kneeInput = (SampleType) degree / (SampleType) (degree - 1);

    /** Kept for the usual prepare/process shape; the clipper is stateless. */
    void prepare (int /*maximumBlockSize*/) noexcept {}

    static SampleType processSample (SampleType x) noexcept
    {
        constexpr auto inputScale = (SampleType) (degree - 1) / (SampleType) degree;
        constexpr auto outputScale = (SampleType) 1 / inputScale;

        const auto u = juce::jlimit ((SampleType) -1, (SampleType) 1, x * inputScale);
        return (u - integerPower (u) / (SampleType) degree) * outputScale;
    }

    void process (const juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                data[i] = processSample (data[i]);
        }
    }

    void process (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        process (juce::dsp::AudioBlock<SampleType> (buffer));
    }

private:
    static SampleType integerPower (SampleType u) noexcept
    {
        // Square-and-multiply: four multiplications for degree 15 instead of fourteen.
        SampleType result = 1, base = u;
        for (int e = degree; e > 0; e >>= 1)
        {
            if (e & 1)
                result *= base;
            base *= base;
        }
        return result;
    }
};
} // namespace dsputils
