/*
 * Drives a seven-band equaliser from outside and checks both the band settings it derives and the
 * sound it produces. Settings go in as properties on the module tree or as a saved state; results
 * come out through the band fields, the raw filter coefficients, or a sine sent through in blocks
 * and compared with its input. Checks of band fields work on an unprepared processor, whereas
 * every check of sound prepares it first. A setting may be written before or after preparing.
 */
#include "Tonewick_core/equaliser/SimpleEQProcessor.h"

#include <gtest/gtest.h>

using kx::SimpleEQProcessor;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** Gain in dB of a sine at frequency through the equaliser, once it has settled. */
float gainAt (SimpleEQProcessor& eq, float frequency)
{
    // Clears the filter memory so that successive measurements on one equaliser don't influence
    // each other.
    eq.reset();
    // Half a second at 48 kHz. It isn't a multiple of the block size: 93 blocks of 256 leave a
    // last one of 192 samples, so a block shorter than the prepared size is covered too.
    constexpr int length = 24000;
    juce::AudioBuffer<float> signal (2, length);
    for (int n = 0; n < length; ++n)
        for (int channel = 0; channel < 2; ++channel)
            signal.setSample (channel, n, 0.5f * std::sin (juce::MathConstants<float>::twoPi * frequency * (float) n / (float) rate));

    // A deep copy, needed because the blocks below are processed in place.
    const auto input = signal;
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        // Refers to the samples of signal from start on without copying them, so the output lands
        // back in signal.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, length - start));
        eq.processBlock (block, midi);
    }

    // Only the second half counts, which leaves out the filters' settling. Dividing by the input's
    // level over the same window cancels the sine's amplitude and any incomplete cycle. Channel 1
    // is the one measured.
    return juce::Decibels::gainToDecibels (signal.getRMSLevel (1, length / 2, length / 2) / input.getRMSLevel (1, length / 2, length / 2));
}

SimpleEQProcessor& prepared (SimpleEQProcessor& eq)
{
    eq.prepareToPlay (rate, blockSize);
    return eq;
}
} // namespace

TEST (SimpleEQProcessor, IsFlatAtItsDefaultsBelowTheHighCut)
{
    SimpleEQProcessor eq;
    prepared (eq);

    // The list stops at 8 kHz because the high cut, at 22 kHz by default, is still negligible
    // there.
    for (const auto frequency : { 30.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 4000.0f, 8000.0f })
        EXPECT_NEAR (gainAt (eq, frequency), 0.0f, 0.05f) << frequency << " Hz";

    // The low cut at 0 Hz designs the identity: numerator equals denominator.
    const auto* lowCut = eq.getBand (0).duplicator.state->getRawCoefficients();
    // The order is b0, b1, b2, a1, a2, already divided by a0. So b0 must be 1, b1 must equal a1
    // and b2 must equal a2.
    EXPECT_FLOAT_EQ (lowCut[0], 1.0f);
    EXPECT_FLOAT_EQ (lowCut[1], lowCut[3]);
    EXPECT_FLOAT_EQ (lowCut[2], lowCut[4]);
}

TEST (SimpleEQProcessor, PropertiesReachTheirBands)
{
    struct Case { const juce::Identifier& property; juce::var value; size_t band; float frequency, q, gain; };
    // A cut's Q setting is scaled by 1/√2: 1.0 gives 0.7071 and 2.0 gives 1.4142. Gains are stored
    // as linear factors: 6 dB is 10^(6/20) = 1.9953. At -100 dB the factor is 0, while -99.9 dB
    // still gives 10^(-4.995) = 1.0116e-5.
    const Case cases[] = {
        { SimpleEQProcessor::lowCutQId, 1.0, 0, 0.0f, 0.70710677f, 1.0f },
        { SimpleEQProcessor::lowCutQId, 2.0, 0, 0.0f, 1.4142135f, 1.0f },
        { SimpleEQProcessor::lowShelfGainId, -100.0, 1, 200.0f, 0.70710677f, 0.0f },
        { SimpleEQProcessor::lowShelfGainId, -99.9, 1, 200.0f, 0.70710677f, 1.0116e-5f },
        { SimpleEQProcessor::midMidPeakGainId, 6.0, 3, 1000.0f, 0.70710677f, 1.9952623f },
        { SimpleEQProcessor::highShelfFreqId, 6000.0, 5, 6000.0f, 0.70710677f, 1.0f },
        { SimpleEQProcessor::highCutFreqId, 12000.0, 6, 12000.0f, 0.70710677f, 1.0f },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, so no setting carries over; it is left unprepared, since
        // the fields must follow the property alone.
        SimpleEQProcessor eq;
        eq.getModuleTree().setProperty (c.property, c.value, nullptr);
        const auto& band = eq.getBand (c.band);
        EXPECT_FLOAT_EQ (band.frequency, c.frequency) << c.property.toString();
        EXPECT_NEAR (band.q, c.q, 1.0e-6f) << c.property.toString();
        // The tolerance is relative, with a tiny floor for a gain of 0. At 1.0116e-5 it is about
        // 1.1e-8, tight enough to tell -99.9 dB from silence.
        EXPECT_NEAR (band.gain, c.gain, c.gain * 1.0e-3f + 1.0e-9f) << c.property.toString();
    }

    // A name that is none of the 26 changes nothing.
    SimpleEQProcessor eq;
    prepared (eq);
    const auto before = gainAt (eq, 1000.0f);
    eq.getModuleTree().setProperty ("midMidPeakGainX", 12.0, nullptr);
    EXPECT_NEAR (gainAt (eq, 1000.0f), before, 1.0e-4f);
}

TEST (SimpleEQProcessor, BandSettingsShapeTheSound)
{
    struct Case { const juce::Identifier& property; double value; float frequency; float expectedDb; float tolerance; };
    // Peaks are measured at their centre, where the full gain applies, and shelves well inside the
    // shelf. Cuts are measured at their corner, where a Q of 0.7071 gives 20·log10(0.7071) = -3.01
    // dB.
    const Case cases[] = {
        { SimpleEQProcessor::midMidPeakGainId, 6.0, 1000.0f, 6.0f, 0.1f },
        { SimpleEQProcessor::lowMidPeakGainId, -9.0, 500.0f, -9.0f, 0.1f },
        { SimpleEQProcessor::lowShelfGainId, 6.0, 30.0f, 6.0f, 0.2f },
        { SimpleEQProcessor::highShelfGainId, -6.0, 16000.0f, -6.0f, 0.5f },
        { SimpleEQProcessor::lowCutFreqId, 200.0, 200.0f, -3.01f, 0.1f },
        { SimpleEQProcessor::highCutFreqId, 2000.0, 2000.0f, -3.01f, 0.1f },
    };

    for (const auto& c : cases)
    {
        SimpleEQProcessor eq;
        prepared (eq);
        eq.getModuleTree().setProperty (c.property, c.value, nullptr); // after preparing: reaches the audio path
        EXPECT_NEAR (gainAt (eq, c.frequency), c.expectedDb, c.tolerance) << c.property.toString() << " = " << c.value;
    }

    // Settings written before preparing are designed at the prepared rate.
    SimpleEQProcessor early;
    early.getModuleTree().setProperty (SimpleEQProcessor::lowCutFreqId, 200.0, nullptr);
    prepared (early);
    EXPECT_NEAR (gainAt (early, 200.0f), -3.01f, 0.1f);
}

TEST (SimpleEQProcessor, SwitchingABandOffSkipsItAndOnResumesItsDesign)
{
    SimpleEQProcessor eq;
    prepared (eq);
    eq.getModuleTree().setProperty (SimpleEQProcessor::midMidPeakGainId, 12.0, nullptr);
    ASSERT_NEAR (gainAt (eq, 1000.0f), 12.0f, 0.1f);

    // raw points into the band's live coefficients, while design keeps their values from before
    // the switch. Comparing the two later shows whether switching off altered the filter in place.
    const auto* raw = eq.getBand (3).duplicator.state->getRawCoefficients();
    const std::vector<float> design (raw, raw + 5);

    // The response must become flat while the coefficients keep their 12 dB design: the band is
    // skipped, not redesigned as a flat one.
    eq.getModuleTree().setProperty (SimpleEQProcessor::midMidPeakOnId, false, nullptr);
    EXPECT_NEAR (gainAt (eq, 1000.0f), 0.0f, 0.05f);
    EXPECT_EQ (std::vector<float> (raw, raw + 5), design);

    eq.getModuleTree().setProperty (SimpleEQProcessor::midMidPeakOnId, true, nullptr);
    EXPECT_NEAR (gainAt (eq, 1000.0f), 12.0f, 0.1f);
}

TEST (SimpleEQProcessor, BypassReturnsBlocksUntouchedFromTheNextBlockOn)
{
    SimpleEQProcessor eq;
    prepared (eq);
    // Without this boost an equaliser at its defaults would be nearly flat, and bypass would be
    // harder to tell from processing.
    eq.getModuleTree().setProperty (SimpleEQProcessor::midMidPeakGainId, 12.0, nullptr);

    // The fixed seed makes the noise the same on every run.
    juce::Random random (5);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < blockSize; ++n)
            block.setSample (channel, n, random.nextFloat() - 0.5f);
    const auto input = block;
    juce::MidiBuffer midi;

    eq.getBypassParameter()->setValueNotifyingHost (1.0f);
    eq.processBlock (block, midi);
    // Compared exactly and from sample 0, so bypass may neither fade in nor pass the signal
    // through a filter.
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 0; n < blockSize; ++n)
            ASSERT_EQ (block.getSample (channel, n), input.getSample (channel, n));

    eq.getBypassParameter()->setValueNotifyingHost (0.0f);
    EXPECT_NEAR (gainAt (eq, 1000.0f), 12.0f, 0.1f);
}

TEST (SimpleEQProcessor, FiltersOnlyTheTwoPreparedChannelsOfAWiderBlock)
{
    SimpleEQProcessor eq;
    prepared (eq);
    eq.getModuleTree().setProperty (SimpleEQProcessor::highCutFreqId, 1000.0, nullptr);

    // Each channel gets a unit impulse at sample 0. A second-order low-pass at 1 kHz lets only
    // about 0.004 of it through at that sample, so below 0.1 means filtered and exactly 1 means
    // untouched.
    juce::AudioBuffer<float> block (3, blockSize);
    block.clear();
    for (int channel = 0; channel < 3; ++channel)
        block.setSample (channel, 0, 1.0f);
    juce::MidiBuffer midi;
    eq.processBlock (block, midi);

    EXPECT_LT (block.getSample (0, 0), 0.1f);
    EXPECT_LT (block.getSample (1, 0), 0.1f);
    EXPECT_EQ (block.getSample (2, 0), 1.0f);

    // One channel fewer than prepared must work as well. There is no reset in between, but the
    // first impulse's response has died away within its 256 samples.
    juce::AudioBuffer<float> mono (1, blockSize);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    eq.processBlock (mono, midi);
    EXPECT_LT (mono.getSample (0, 0), 0.1f);
}

TEST (SimpleEQProcessor, RestoringASavedStateRestoresTheBands)
{
    SimpleEQProcessor original;
    original.getModuleTree().setProperty (SimpleEQProcessor::highMidPeakGainId, -4.5, nullptr);
    original.getModuleTree().setProperty (SimpleEQProcessor::highMidPeakFreqId, 3000.0, nullptr);
    original.getModuleTree().setProperty (SimpleEQProcessor::highShelfOnId, false, nullptr);

    juce::MemoryBlock state;
    original.getStateInformation (state);

    SimpleEQProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (restored.getBand (4).frequency, 3000.0f);
    EXPECT_NEAR (restored.getBand (4).gain, juce::Decibels::decibelsToGain (-4.5f), 1.0e-6f);
    EXPECT_FALSE (restored.getBand (5).on.load());

    // A state missing some settings brings those back to their defaults; values that are not
    // numbers are ignored. Either way the equaliser keeps passing sound.
    const auto partial = juce::String ("<SimpleEQ highMidPeakGain=\"nan\" highShelfOn=\"1\"/>");
    // Loaded over the earlier state on purpose. The missing frequency falls back to 4000 Hz, while
    // the "nan" gain is ignored and leaves the -4.5 dB already in place, not the default.
    restored.setStateInformation (partial.toRawUTF8(), (int) partial.getNumBytesAsUTF8());
    EXPECT_FLOAT_EQ (restored.getBand (4).frequency, 4000.0f);
    EXPECT_FLOAT_EQ (restored.getBand (6).frequency, 22000.0f);
    EXPECT_NEAR (restored.getBand (4).gain, juce::Decibels::decibelsToGain (-4.5f), 1.0e-6f);
    EXPECT_TRUE (restored.getBand (5).on.load());

    restored.prepareToPlay (rate, blockSize);
    EXPECT_NEAR (gainAt (restored, 1000.0f), 0.0f, 1.0f); // only the skirt of the -4.5 dB peak at 4 kHz
}
