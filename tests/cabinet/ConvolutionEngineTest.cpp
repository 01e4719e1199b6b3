/*
 * Exercises a single convolution engine directly, without the cabinet processor around it. A
 * response is put into a slot, the slot is selected with its trim and normalise options, and
 * prepare installs it at once; a selection made after that waits for process to hand it over and
 * then cross-fades in. Handing over uses up the slot's staged copy, and restageSlots has to supply
 * a new one before that slot can load again. Most checks send an impulse through, which makes the
 * output the response itself.
 */
#include "KX_core/convolution/ConvolutionEngine.h"

#include "CabinetTestSupport.h"
#include "dsp_utils/FiniteSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kx::ConvolutionEngine;

namespace
{
constexpr double rate = 48000.0;
// The 2400-sample fade takes 37.5 blocks of this size, so it ends in the middle of a block.
constexpr int blockSize = 64;

// Decays faster than the cabinet tests' default, over 100 samples instead of 400. Different seeds
// give different signs, which tells two responses of equal length apart.
ConvolutionEngine::ResponsePtr makeSharedResponse (int length, juce::uint32 seed = 1)
{
    return std::make_shared<audio_file_data::AudioFileData> (
        audio_file_data::fromAudioBuffer (cabinet_test::makeResponse (length, 1, 100.0f, seed), rate));
}

// Returns whole blocks, so the result can be longer than requested: 300 samples would give 5 * 64
// = 320. It does not reset the engine first, and whatever still rings from earlier input is part
// of the output.
std::vector<float> impulseThrough (ConvolutionEngine& engine, int numSamples)
{
    std::vector<float> output;
    juce::AudioBuffer<float> block (1, blockSize);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        block.clear();
        if (start == 0)
            block.setSample (0, 0, 1.0f);
        engine.process (juce::dsp::AudioBlock<float> (block));
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }
    return output;
}

// Keeps processing silence, because a pending selection is handed over from within process, and
// sleeps between blocks to give the loader time. It gives up after 1000 attempts. On success the
// reset clears the engine's history, so an impulse can follow directly.
bool waitForLength (ConvolutionEngine& engine, int length)
{
    juce::AudioBuffer<float> silence (1, blockSize);
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        silence.clear();
        engine.process (juce::dsp::AudioBlock<float> (silence));
        if (engine.getCurrentResponseLength() == length && ! engine.isLoadPending())
        {
            engine.reset();
            return true;
        }
        juce::Thread::sleep (2);
    }
    return false;
}
} // namespace

TEST (ConvolutionEngine, PreparingInstallsTheSelectedResponseAtOnce)
{
    ConvolutionEngine engine (2);
    const auto response = makeSharedResponse (300);
    ASSERT_TRUE (engine.setSlotResponse (1, response));
    // Selected before prepare and without a block processed, so the length checked below can only
    // have been installed by prepare itself.
    ASSERT_TRUE (engine.selectSlot (1, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no));

    engine.prepare (rate, blockSize);
    EXPECT_EQ (engine.getCurrentResponseLength(), 300);
    EXPECT_FALSE (engine.isLoadPending());

    // Neither trimmed nor normalised, at its own rate: the impulse gives the response back.
    const auto output = impulseThrough (engine, 320);
    for (int n = 0; n < 300; ++n)
        ASSERT_NEAR (output[(size_t) n], response->frames.getSample (0, n), 1.0e-5f) << "sample " << n;
    EXPECT_NEAR (output[310], 0.0f, 1.0e-6f);
}

TEST (ConvolutionEngine, RefusesUnknownSlotsAndEmptyResponsesKeepingTheSelection)
{
    ConvolutionEngine engine (2);
    ASSERT_TRUE (engine.setSlotResponse (0, makeSharedResponse (100)));
    ASSERT_TRUE (engine.selectSlot (0, true, ConvolutionEngine::Trim::yes, ConvolutionEngine::Normalise::yes));

    auto empty = std::make_shared<audio_file_data::AudioFileData>();
    empty->sampleRate = rate;
    auto zeroRate = makeSharedResponse (100);
    // The helper hands out a pointer to const. Casting that away is allowed here because the
    // object was created non-const.
    std::const_pointer_cast<audio_file_data::AudioFileData> (zeroRate)->sampleRate = 0.0;

    EXPECT_FALSE (engine.setSlotResponse (1, empty));
    EXPECT_FALSE (engine.setSlotResponse (1, zeroRate));
    EXPECT_FALSE (engine.setSlotResponse (1, nullptr));
    // With two slots the valid indices are 0 and 1, so 2 is refused although the response is good.
    EXPECT_FALSE (engine.setSlotResponse (2, makeSharedResponse (100)));
    EXPECT_FALSE (engine.hasResponse (1));

    // Slot 1 exists but has no response, while 2 and -1 lie outside the range on either side.
    for (const int slot : { 1, 2, -1 })
        EXPECT_FALSE (engine.selectSlot (slot, false, ConvolutionEngine::Trim::yes, ConvolutionEngine::Normalise::yes)) << slot;

    EXPECT_EQ (engine.getSelectedSlot(), 0);
    EXPECT_FALSE (engine.isLoadPending());
}

TEST (ConvolutionEngine, DeferredSelectionsLoadAtTheNextProcessAndCanRepeatOnceRestaged)
{
    ConvolutionEngine engine (2);
    engine.setSlotResponse (0, makeSharedResponse (200, 1));
    engine.setSlotResponse (1, makeSharedResponse (500, 2));
    engine.selectSlot (0, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);
    engine.prepare (rate, blockSize);
    ASSERT_EQ (engine.getCurrentResponseLength(), 200);

    // Select, hand over, wait; then back and forth, restaging the used copies in between.
    for (const auto& [slot, length] : { std::pair { 1, 500 }, std::pair { 0, 200 }, std::pair { 1, 500 } })
    {
        engine.selectSlot (slot, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);
        // Nothing has been processed since the selection, so it must still be waiting;
        // waitForLength then runs the blocks that hand it over.
        EXPECT_TRUE (engine.isLoadPending());
        ASSERT_TRUE (waitForLength (engine, length)) << "slot " << slot;
        EXPECT_TRUE (engine.needsRestage());
        engine.restageSlots();
        EXPECT_FALSE (engine.needsRestage());
    }

    // Choosing what already runs loads nothing.
    engine.selectSlot (1, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);
    EXPECT_FALSE (engine.isLoadPending());

    // A copy that was used and not restaged yet: the selection waits instead of allocating.
    engine.selectSlot (0, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);
    ASSERT_TRUE (waitForLength (engine, 200));
    engine.selectSlot (1, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);
    ASSERT_TRUE (waitForLength (engine, 500));
    // Both staged copies are used up by now, slot 0's by the load of 200 and slot 1's by the load
    // of 500, with no restaging in between.
    engine.selectSlot (0, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);
    impulseThrough (engine, blockSize);
    EXPECT_TRUE (engine.isLoadPending());
    engine.restageSlots();
    // The waiting selection goes out with the first block after restaging, without being selected
    // again. Pending ends with the handover, which is not yet the moment the new response is
    // heard.
    impulseThrough (engine, blockSize);
    EXPECT_FALSE (engine.isLoadPending());
}

TEST (ConvolutionEngine, BlocksLongerThanPreparedAreConvolvedInPreparedSizedParts)
{
    ConvolutionEngine engine;
    const auto response = makeSharedResponse (300);
    engine.setSlotResponse (0, response);
    engine.selectSlot (0, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);
    engine.prepare (rate, blockSize);

    // 3 * 64 + 7 = 199 samples split into three full parts and one of 7. The response is longer
    // than that, so each sample of the block has a value to compare, including those on the seams
    // between parts.
    juce::AudioBuffer<float> block (1, 3 * blockSize + 7);
    block.clear();
    block.setSample (0, 0, 1.0f);
    engine.process (juce::dsp::AudioBlock<float> (block));

    for (int n = 0; n < block.getNumSamples(); ++n)
        ASSERT_NEAR (block.getSample (0, n), response->frames.getSample (0, n), 1.0e-5f) << "sample " << n;
}

TEST (ConvolutionEngine, ANewResponseCrossFadesLinearlyOverFiftyMilliseconds)
{
    // One-tap responses of +1 and -1 under a constant input: the output is the fade itself.
    const auto oneTap = [] (float value)
    {
        juce::AudioBuffer<float> buffer (1, 1);
        buffer.setSample (0, 0, value);
        return std::make_shared<audio_file_data::AudioFileData> (audio_file_data::fromAudioBuffer (buffer, rate));
    };

    ConvolutionEngine engine (2);
    engine.setSlotResponse (0, oneTap (1.0f));
    engine.setSlotResponse (1, oneTap (-1.0f));
    engine.selectSlot (0, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);
    engine.prepare (rate, blockSize);
    engine.selectSlot (1, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no);

    const int fadeLength = (int) (0.05 * rate);
    std::vector<float> output;
    juce::AudioBuffer<float> block (1, blockSize);
    // Runs at least two blocks past the fade, so that the steady state after it is checked as
    // well.
    while ((int) output.size() < fadeLength + 2 * blockSize)
    {
        for (int n = 0; n < blockSize; ++n)
            block.setSample (0, n, 1.0f);
        engine.process (juce::dsp::AudioBlock<float> (block));
        output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
    }

    // With a share g of the new response the output is (1 - g) * 1 + g * -1 = 1 - 2g, where g = (n
    // + 1) / 2400. Sample 1199 is at 0 and sample 2399 reaches -1.
    for (int n = 0; n < fadeLength; ++n)
        ASSERT_NEAR (output[(size_t) n], 1.0f - 2.0f * (float) (n + 1) / (float) fadeLength, 1.0e-4f) << "sample " << n;
    // Exact equality: after the fade nothing of the old response may be mixed in, not even by
    // rounding.
    for (size_t n = (size_t) fadeLength; n < output.size(); ++n)
        ASSERT_EQ (output[n], -1.0f) << "sample " << n;
}

// A damaged response (NaN or infinite samples) plays silence rather than spreading them, and
// once a good response is chosen its cross-fade and everything after it are finite at once: the
// damaged convolution's history is flushed, not carried.
TEST (ConvolutionEngine, ADamagedResponseIsSilentAndLeavesNothingBehindForTheNextOne)
{
    for (const auto badSample : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (badSample);
        ConvolutionEngine engine (2);
        auto damaged = cabinet_test::makeResponse (300, 1, 100.0f, 3);
        damaged.setSample (0, 50, badSample);
        ASSERT_TRUE (engine.setSlotResponse (0, std::make_shared<audio_file_data::AudioFileData> (audio_file_data::fromAudioBuffer (damaged, rate))));
        const auto good = makeSharedResponse (300, 4);
        ASSERT_TRUE (engine.setSlotResponse (1, good));
        ASSERT_TRUE (engine.selectSlot (0, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no));
        engine.prepare (rate, blockSize);

        // 640 samples take the impulse past the bad sample at 50 and beyond the end of the
        // 300-sample response.
        for (const auto sample : impulseThrough (engine, 640))
            ASSERT_TRUE (std::isfinite (sample));

        // The 50 ms cross-fade from the damaged response, then the good one alone.
        ASSERT_TRUE (engine.selectSlot (1, false, ConvolutionEngine::Trim::no, ConvolutionEngine::Normalise::no));
        // 3200 samples cover the 2400 of the fade and leave 800 for the good response alone. Its
        // 300-sample ringing has ended by then, so the next impulse needs no reset before it.
        const auto fading = impulseThrough (engine, 3200);
        for (size_t n = 0; n < fading.size(); ++n)
            ASSERT_TRUE (std::isfinite (fading[n])) << "sample " << n << " of the cross-fade";

        const auto output = impulseThrough (engine, 320);
        for (int n = 0; n < 300; ++n)
            ASSERT_NEAR (output[(size_t) n], good->frames.getSample (0, n), 1.0e-5f) << "sample " << n;
    }
}

// A response's loudness is normalised away, so a finite response of any size must sound alike:
// at 1e19 the sum of squares overflowed a float, the normalising gain became 0 and the cabinet
// went almost silent; near the float limit even the convolution itself overflows.
TEST (ConvolutionEngine, AResponseOfHugeFiniteSamplesSoundsAsLoudAsTheSameResponseAtUnitPeakOnceNormalised)
{
    const auto reference = makeSharedResponse (300);
    // Each response gets a new engine, so nothing carries over between scales. EXPECT is used
    // because ASSERT returns without a value, which a function returning a vector cannot do.
    const auto through = [] (const ConvolutionEngine::ResponsePtr& response) {
        ConvolutionEngine engine (1);
        EXPECT_TRUE (engine.setSlotResponse (0, response));
        EXPECT_TRUE (engine.selectSlot (0, false, ConvolutionEngine::Trim::yes, ConvolutionEngine::Normalise::yes));
        engine.prepare (rate, blockSize);
        return impulseThrough (engine, 320);
    };
    const auto expected = through (reference);

    // The response peaks at 0.51, so even 3.0e38 gives 1.53e38, below the float limit of about
    // 3.4e38. At 1e19 each sample still fits, but the squares add up to more than 1e39, which does
    // not.
    for (const auto scale : { 1.0e3f, 1.0e19f, 1.0e30f, 3.0e38f })
    {
        auto frames = audio_file_data::toAudioBuffer (*reference, 1);
        frames.applyGain (scale);
        // Makes sure the scaled input is still finite, so that a mismatch below is due to the
        // engine and not to the test data.
        ASSERT_TRUE (dsputils::allFinite (frames.getReadPointer (0), frames.getNumSamples())) << scale;
        const auto output = through (std::make_shared<audio_file_data::AudioFileData> (audio_file_data::fromAudioBuffer (frames, rate)));

        // The tolerance follows the size of each expected sample, with a small constant for those
        // near zero, so quiet parts of the tail are held to the same relative accuracy.
        for (size_t n = 0; n < expected.size(); ++n)
            ASSERT_NEAR (output[n], expected[n], 1.0e-4f * std::abs (expected[n]) + 1.0e-7f) << "scale " << scale << ", sample " << n;
    }
}
