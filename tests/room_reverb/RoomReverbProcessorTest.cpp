/*
 * Builds the room reverb over small synthetic WAV responses, mostly one unit sample, so that the
 * wet path shrinks to a delay and a gain that can be read from single output samples. The tests
 * write the settings straight into the shared state, prepare the module, wait for its response to
 * be installed and then pass whole signals through it in host-sized blocks. The module sees those
 * settings live, so values can change between runs; reset() then clears old audio and
 * resetSmoothers() puts the gains at their targets. Comparing samples before the response is
 * installed would give results that depend on the loader's timing.
 */
#include <gtest/gtest.h>
#include "edition/GemelRoomReverbConfig.h"
#include "KX_dsp_modules/room_reverb/RoomReverbProcessor.h"
#include "TestRoomConfig.h"
#include "common/TestWavImages.h"
#include "common/TestSignals.h"

#include <cmath>
#include <functional>
#include <random>
#include <thread>

namespace
{
using Module = kx::RoomReverbProcessor;

/** A stereo response with one unit sample at `tap` on both channels. */
juce::MemoryBlock makeTapResponse (double rate, int length, int tap)
{
    std::vector<float> channel ((size_t) length, 0.0f);
    // The tap must lie below the length; at tap 0 the response adds no delay of its own.
    channel[(size_t) tap] = 1.0f;
    return test_support::makeWavImage ({ channel, channel }, rate);
}

using TestConfig = TestRoomConfig;

/** The room reverb over the product's stereo developer values; the knob's range is 0 to 10. */
struct Fixture
{
    Fixture (juce::MemoryBlock response, double irRate)
    {
        state.preDelayMs = 8.1f;
        state.wetEndpointDb = 3.0f;
        state.wetSkew = 0.9f;
        state.dryEndpointDb = -6.0f;
        state.drySkew = 1.72f;
        state.crossfeedPercent = 95.0f;
        state.wetTrimDb = 5.2f;
        state.monoInput = false;
        module = std::make_unique<Module> (room, state, std::make_unique<TestConfig> (response, irRate));
    }

    // Takes 0 to 1, not the knob's own units: 0.5 sets the parameter to 5.
    void setKnob (float normalised) { room.setValueNotifyingHost (normalised); }

    // Keeps the rate and block size because samples() and run() work from them. A test that wants
    // blocks other than the announced ones changes blockSize afterwards.
    void prepare (double rateToUse, int block = 256)
    {
        rate = rateToUse;
        blockSize = block;
        module->prepareToPlay (rate, blockSize);
    }

    /** Waits for JUCE's background loader, feeding silence, and lets the gains settle. */
    void waitForResponse()
    {
        // Polls at most 400 times with 5 ms sleeps, so a response that never arrives fails after
        // roughly two seconds instead of hanging.
        for (int i = 0; i < 400 && ! module->isImpulseResponseInstalled(); ++i)
        {
            run ({ std::vector<float> ((size_t) blockSize, 0.0f), std::vector<float> ((size_t) blockSize, 0.0f) });
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        ASSERT_TRUE (module->isImpulseResponseInstalled());
        // Clears what the polling blocks left behind and ends any gain ramp, so that the next run
        // starts from silence at the current settings.
        module->reset();
        module->resetSmoothers();
    }

    // Processes a signal of one or more equally long channels and returns the output in its place;
    // the argument is a copy, so the caller's input remains for comparison. Module state carries
    // over from one call to the next.
    std::vector<std::vector<float>> run (std::vector<std::vector<float>> signal)
    {
        const auto channels = (int) signal.size();
        const auto length = (int) signal[0].size();
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            // The last block holds only what is left: 2000 samples in blocks of 256 end with one
            // of 208. The old contents may be dropped since every channel is copied in next.
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, signal[(size_t) ch].data() + start, n);
            module->processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                std::copy_n (buffer.getReadPointer (ch), n, signal[(size_t) ch].begin() + start);
        }
        return signal;
    }

    // Uses the rate of the latest prepare(), so call it after preparing: 0.1 s is 4800 samples at
    // 48 kHz and 9600 at 96 kHz.
    int samples (double seconds) const { return (int) std::lround (seconds * rate); }

    // The knob and state are declared before the module that is built on them, so they are
    // destroyed after it.
    juce::AudioParameterFloat room { "Room", "Room", { 0.0f, 10.0f }, 5.0f };
    kx::RoomReverbState state;
    std::unique_ptr<Module> module;
    double rate = 48000.0;
    int blockSize = 256;
};

std::vector<float> impulseAt (int length, int position, float value = 1.0f)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[(size_t) position] = value;
    return x;
}

using test_support::noise;
using test_support::rms;

// A gain of 0 gives minus infinity, so silence has to be compared as a plain gain.
float db (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

TEST (RoomReverbProcessor, KnobCurvesGiveTheirDryAndWetLevels)
{
    // A one-sample response convolved at its own rate: the wet signal is the pre-delayed input
    // scaled by the convolution's normalisation and the wet curve. 10 ms pre-delay separates the
    // dry and wet impulses.
    Fixture f (makeTapResponse (48000.0, 64, 0), 48000.0);
    f.state.preDelayMs = 10.0f;
    f.state.crossfeedPercent = 0.0f;
    f.prepare (48000.0);
    f.waitForResponse();

    // Returns the dry and wet gains from one run: the input impulse at 100 is the dry sample, and
    // 10 ms at 48 kHz puts the wet one 480 later, at 580.
    auto measure = [&f] (float knob)
    {
        f.setKnob (knob);
        f.module->resetSmoothers();
        const auto out = f.run ({ impulseAt (2000, 100), impulseAt (2000, 100) });
        EXPECT_EQ (out[0], out[1]);
        // The three ranges leave out just samples 100 and 580. An rms is not negative, so a sum
        // near zero means each range is silent.
        EXPECT_NEAR (rms (out[0], 0, 100) + rms (out[0], 101, 580) + rms (out[0], 581, 2000), 0.0, 1e-5);
        // Without this, audio still in the delay line or convolution could reach the next
        // measurement.
        f.module->reset();
        return std::pair<float, float> { out[0][100], out[0][580] };
    };

    // The wet reference: both endpoints at 0 dB, linear curve, full knob.
    f.state.wetEndpointDb = 0.0f;
    f.state.wetTrimDb = 0.0f;
    // At full knob the wet skew has no effect, as 1 to any power is 1. What remains is the
    // convolution's own scaling, which the cases below divide out.
    const auto unityWet = measure (1.0f).second;
    ASSERT_GT (unityWet, 0.01f);
    f.state.wetEndpointDb = 3.0f;
    f.state.wetTrimDb = 5.2f;

    struct Case { float knob, dryEndpointDb, expectedDry, expectedWetDb; };
    // Full knob gives 3 + 5.2 = 8.2 dB wet. At half, the dry gain is 0.5^1.72 = 0.304 of the way
    // from 1 to 0.501, about 0.849, and the wet is 0.5^0.9, or -5.42 dB, plus 8.2, about 2.78 dB.
    // The -1000 marks silence.
    const Case cases[] = {
        { 1.0f, -6.0f, std::pow (10.0f, -6.0f / 20.0f), 8.2f },
        { 0.5f, -6.0f, std::pow (0.5f, 1.72f) * (std::pow (10.0f, -0.3f) - 1.0f) + 1.0f, db (std::pow (0.5f, 0.9f)) + 8.2f },
        { 0.0f, -6.0f, 1.0f, -1000.0f },
        { 1.0f, -120.0f, 0.0f, 8.2f },  // an endpoint at the floor is silence
    };

    for (const auto& c : cases)
    {
        f.state.dryEndpointDb = c.dryEndpointDb;
        const auto [dry, wet] = measure (c.knob);
        EXPECT_NEAR (dry, c.expectedDry, 1e-4f) << "knob " << c.knob;
        // Silence must be exactly zero here, and its decibel value could not be compared within a
        // tolerance.
        if (c.expectedWetDb < -200.0f)
            EXPECT_EQ (wet, 0.0f) << "knob " << c.knob;
        else
            EXPECT_NEAR (db (wet / unityWet), c.expectedWetDb, 0.01f) << "knob " << c.knob;
    }
}

TEST (RoomReverbProcessor, CrossfeedFollowsItsLaw)
{
    Fixture f (makeTapResponse (48000.0, 64, 0), 48000.0);
    f.state.preDelayMs = 0.0f;
    // Silences the dry path at full knob, so the output is the wet signal alone.
    f.state.dryEndpointDb = -120.0f;
    f.setKnob (1.0f);
    f.prepare (48000.0);
    f.waitForResponse();

    // Left gets 1 and right 0.25, so each output shows how much of either side it holds. The gains
    // are not reset after the change: the new crossfeed must already apply in full at sample 10.
    auto wetPair = [&f] (float percent, bool mono)
    {
        f.state.crossfeedPercent = percent;
        f.state.monoInput = mono;
        const auto out = f.run ({ impulseAt (512, 10, 1.0f), impulseAt (512, 10, 0.25f) });
        f.module->reset();
        return std::pair<float, float> { out[0][10], out[1][10] };
    };

    const auto [unityLeft, unityRight] = wetPair (0.0f, false);
    ASSERT_NEAR (unityRight / unityLeft, 0.25f, 1e-5f);
    // The wet gain without crossfeed; dividing by it leaves only the crossfeed matrix.
    const auto g = unityLeft;

    struct Case { float percent; bool mono; float left, right; };
    const float r = 0.25f, h = 0.70710678f;
    // The constant-power law turns by percent / 100 times 45 degrees: own side cosine, other side
    // sine. At 50 % that is 0.924 and 0.383, so left is 0.924 + 0.25 * 0.383 = 1.020. The linear
    // law crosses percent / 200, so 50 % gives left 0.75 + 0.0625 = 0.8125. At 200 % both laws
    // swap the sides.
    const Case cases[] = {
        { 100.0f, false, h * (1 + r), h * (1 + r) },
        { 100.0f, true, 0.5f * (1 + r), 0.5f * (1 + r) },
        { 200.0f, false, r, 1.0f },
        { 200.0f, true, r, 1.0f },
        { 50.0f, false, std::cos (0.5f * 0.78539816f) + r * std::sin (0.5f * 0.78539816f),
                        std::sin (0.5f * 0.78539816f) + r * std::cos (0.5f * 0.78539816f) },
        { 50.0f, true, 0.75f + r * 0.25f, 0.25f + r * 0.75f },
        { 0.01f, false, 1.0f, r },  // at or below 0.01 % nothing crosses
        { 500.0f, false, r, 1.0f }, // held at 200 %
    };

    for (const auto& c : cases)
    {
        const auto [left, right] = wetPair (c.percent, c.mono);
        EXPECT_NEAR (left / g, c.left, 1e-4f) << c.percent << (c.mono ? " % linear" : " % constant power");
        EXPECT_NEAR (right / g, c.right, 1e-4f) << c.percent << (c.mono ? " % linear" : " % constant power");
    }

    // A mono block: no crossfeed, only its own channel.
    f.state.crossfeedPercent = 100.0f;
    // Stereo at 100 % would scale the channel by 0.707 even with a silent partner; a single
    // channel must keep its full gain.
    const auto mono = f.run ({ impulseAt (512, 10) });
    EXPECT_NEAR (mono[0][10] / g, 1.0f, 1e-4f);
}

TEST (RoomReverbProcessor, ConvolvesAtTheHostRateUpTo48kHzAndAtAHalfOrQuarterAbove)
{
    Fixture f (makeTapResponse (96000.0, 256, 0), 96000.0);

    struct RateCase { double rate; int divisor; };
    for (const auto& c : { RateCase { 44100.0, 1 }, RateCase { 48000.0, 1 }, RateCase { 88200.0, 2 },
                           RateCase { 96000.0, 2 }, RateCase { 176400.0, 4 }, RateCase { 192000.0, 4 } })
    {
        // The same module is prepared again for each rate, so these values must follow the new
        // rate and not the first one.
        f.prepare (c.rate);
        EXPECT_EQ (f.module->getRateDivisor(), c.divisor) << c.rate;
        EXPECT_DOUBLE_EQ (f.module->getConvolutionSampleRate(), c.rate / c.divisor);
        // The line holds 50 ms at the host rate plus 8 samples: 2400 + 8 = 2408 at 48 kHz.
        EXPECT_EQ (f.module->getPreDelayMaximum(), (int) std::ceil (0.05 * c.rate) + 8);
        EXPECT_EQ (f.module->getLatencySamples(), 0);
    }

    struct HeadCase { int block, head; };
    // The pairs 127 and 128, and 2047 and 2048, sit on either side of a step, so a comparison off
    // by one would show.
    for (const auto& c : { HeadCase { 32, 1024 }, HeadCase { 127, 1024 }, HeadCase { 128, 2048 },
                           HeadCase { 256, 4096 }, HeadCase { 2047, 4096 }, HeadCase { 2048, 8192 } })
    {
        f.prepare (48000.0, c.block);
        EXPECT_EQ (f.module->getConvolutionHeadSize(), c.head) << "block " << c.block;
    }

    // At 96 kHz the wet path is band-limited to the 48 kHz convolution (what remains above is
    // the resampler's imaging, some 30 dB down), and a tone comes out at the level a host at
    // 48 kHz gets, where the same response is convolved directly.
    f.state.dryEndpointDb = -120.0f;
    f.state.crossfeedPercent = 0.0f;
    f.setKnob (1.0f);

    // The signal is called only after prepare(), so one that reads f.rate sees the new rate. Half
    // a second leaves room to skip the onset.
    auto wetOf = [&f] (double rate, const std::function<float (int)>& signal)
    {
        f.prepare (rate);
        f.waitForResponse();
        std::vector<float> input ((size_t) f.samples (0.5));
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = signal ((int) i);
        return f.run ({ input, input })[0];
    };

    const auto noise96 = noise (48000);
    const auto wetNoise = wetOf (96000.0, [&noise96] (int i) { return noise96[(size_t) i]; });
    constexpr int order = 13;
    juce::dsp::FFT fft (order);
    // The transform works in place and needs twice its 8192 points.
    std::vector<float> frame ((size_t) 2 << order, 0.0f);
    // Starts 0.2 s in, past the onset; 19200 + 8192 samples still fit in the 48000.
    std::copy_n (wetNoise.begin() + 19200, 1 << order, frame.begin());
    fft.performFrequencyOnlyForwardTransform (frame.data());
    double below = 0.0, above = 0.0;
    // Leaves out DC. Bins are 11.7 Hz apart, and the split at 26 kHz leaves 2 kHz above the
    // convolution's 24 kHz limit for the filter's slope.
    for (int k = 1; k < (1 << (order - 1)); ++k)
    {
        const auto hz = k * 96000.0 / (1 << order);
        (hz > 26000.0 ? above : below) += (double) frame[(size_t) k] * frame[(size_t) k];
    }
    EXPECT_LT (above, 1e-2 * below);

    const auto tone = [&f] (int i) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / f.rate); };
    const auto wet48 = wetOf (48000.0, tone);
    // Both levels skip the first 0.2 s, which is 9600 samples here and 19200 at 96 kHz. The
    // remaining 0.3 s holds 300 whole cycles of the tone.
    const auto level48 = rms (wet48, 9600, (int) wet48.size());
    const auto wet96 = wetOf (96000.0, tone);
    const auto level96 = rms (wet96, 19200, (int) wet96.size());
    // Keeps two silent outputs from reaching the ratio below.
    EXPECT_GT (level48, 0.01);
    EXPECT_NEAR (db ((float) (level96 / level48)), 0.0f, 0.2f);
}

TEST (RoomReverbProcessor, NoUnitImpulseFlamWhileANewConvolutionLoadsItsResponse)
{
    // The response starts 20 ms late: anything in the wet path before that would be the
    // placeholder a new convolution plays until its response is installed.
    Fixture f (makeTapResponse (96000.0, 4800, 1920), 96000.0);
    f.state.preDelayMs = 0.0f;
    f.state.crossfeedPercent = 0.0f;
    f.state.dryEndpointDb = -120.0f;
    f.setKnob (1.0f);

    // Returning to 48 kHz at the end also covers a rate the module has already been prepared for.
    for (const double rate : { 48000.0, 96000.0, 44100.0, 48000.0 })
    {
        f.prepare (rate, 64);
        f.module->resetSmoothers();
        const auto input = noise (f.samples (0.1));
        // Runs without waiting for the response on purpose. Whether it arrives during this run or
        // not, the first 15 ms must be silent, which leaves 5 ms before the tap.
        const auto out = f.run ({ input, input })[0];

        EXPECT_LT (rms (out, 0, f.samples (0.015)), 1e-5) << rate << " Hz";
        f.waitForResponse();
        const auto later = f.run ({ input, input })[0];
        // Shows that the silence above was not simply a dead wet path: after the tap at 20 ms the
        // noise must be heard.
        EXPECT_GT (rms (later, f.samples (0.03), f.samples (0.1)), 1e-3) << rate << " Hz";
    }
}

TEST (RoomReverbProcessor, CabinetOffReturnsToTheDryInputAndComesBackWithoutOldTails)
{
    Fixture f (makeTapResponse (96000.0, 9600, 0), 96000.0);
    f.setKnob (1.0f);
    f.prepare (48000.0);
    f.waitForResponse();

    const auto input = noise (f.samples (0.1));
    // Fills the pre-delay line and convolution with noise, so there is an old tail to lose.
    f.run ({ input, input });

    f.state.cabinetOn = false;
    const auto off = f.run ({ input, input });
    // Just under 10 ms at 48 kHz; from this sample on the fade must be over and the output equal
    // to the input bit for bit.
    const auto ramp = 479;
    for (int i = ramp; i < (int) input.size(); ++i)
        ASSERT_EQ (off[0][(size_t) i], input[(size_t) i]) << i;

    f.state.cabinetOn = true;
    const std::vector<float> silence ((size_t) f.samples (0.2), 0.0f);
    // The 8.1 ms pre-delay spans about 389 samples, so noise kept from before the switch would
    // come out here as non-zero samples.
    const auto returned = f.run ({ silence, silence });
    for (const auto v : returned[0])
        ASSERT_EQ (v, 0.0f);

    // The knob at 0 with the cabinet on is the dry signal too; resetSmoothers gets there at once.
    f.setKnob (0.0f);
    f.module->resetSmoothers();
    EXPECT_EQ (f.run ({ input, input })[1], input);
}

TEST (RoomReverbProcessor, PreDelayIsHeldWithinItsLine)
{
    Fixture f (makeTapResponse (48000.0, 64, 0), 48000.0);
    f.state.crossfeedPercent = 0.0f;
    f.state.dryEndpointDb = -120.0f;
    f.setKnob (1.0f);
    f.prepare (48000.0);
    f.waitForResponse();

    struct Case { float ms; int delay; };
    // At 48 kHz 5 ms is 240 samples. 80 ms would be 3840 and is held at 2407, one below the line's
    // maximum of 2408; a negative time becomes 0.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 5.0f, 240 }, Case { 80.0f, 2407 }, Case { -3.0f, 0 } })
    {
        f.state.preDelayMs = c.ms;
        const auto out = f.run ({ impulseAt (4096, 100), impulseAt (4096, 100) })[0];
        // The response's tap is at 0, so the distance from the input impulse to the loudest sample
        // is the pre-delay. Magnitudes are compared so that the sign does not matter.
        const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ ((int) (peak - out.begin()) - 100, c.delay) << c.ms << " ms";
        f.module->reset();
    }

    f.state.preDelayMs = 0.0f;
    f.state.polarityInvert = true;
    // With the dry path silent, the sign at the impulse is that of the wet signal.
    const auto inverted = f.run ({ impulseAt (512, 100), impulseAt (512, 100) })[0];
    EXPECT_LT (inverted[100], 0.0f);
}

TEST (RoomReverbProcessor, UnreadableResponsesLeaveAnEmptyBufferAndAWorkingModule)
{
    const auto good = makeTapResponse (96000.0, 1000, 3);
    auto truncated = good;
    truncated.setSize (100);
    juce::MemoryBlock garbage (4096);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 37);

    // A header that claims a data chunk far longer than the file.
    auto lying = good;
    const auto* raw = static_cast<const char*> (lying.getData());
    const auto dataChunk = (int) (std::search (raw, raw + lying.getSize(), "data", "data" + 4) - raw);
    ASSERT_GT (dataChunk, 0);
    const juce::uint32 hugeSize = 0x7ffffff0u;
    // In a WAV file the chunk's size is the four bytes right after its tag. The new value claims
    // almost 2 GiB.
    lying.copyFrom (&hugeSize, dataChunk + 4, 4);

    // Never prepared: reading a response and reporting its tail length must work before playback
    // is set up.
    Fixture reader (good, 96000.0);
    const auto parsed = reader.module->readIr (static_cast<const char*> (good.getData()), (int) good.getSize());
    EXPECT_EQ (parsed.getNumChannels(), 2);
    EXPECT_EQ (parsed.getNumSamples(), 1000);
    EXPECT_EQ (parsed.getSample (1, 3), 1.0f);
    EXPECT_NEAR (reader.module->getTailLengthSeconds(), 1000.0 / 96000.0, 1e-12);

    // A compressed format holds fewer bytes than samples and still reads.
    juce::MemoryBlock flac;
    {
        // The inner scope destroys the writer, which completes the stream, before the bytes are
        // used.
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (flac, false), 96000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (parsed, 0, parsed.getNumSamples());
    }
    // 6000 bytes would be the plain 24-bit size. Being smaller, this file would be refused by a
    // check that expects the bytes to cover every sample.
    ASSERT_LT (flac.getSize(), (size_t) 1000 * 2 * 3);
    const auto fromFlac = reader.module->readIr (static_cast<const char*> (flac.getData()), (int) flac.getSize());
    EXPECT_EQ (fromFlac.getNumSamples(), 1000);
    // Full scale in 24 bits lies just under 1, hence the tolerance.
    EXPECT_NEAR (fromFlac.getSample (0, 3), 1.0f, 1e-6f);

    struct Case { const char* name; juce::MemoryBlock bytes; };
    for (const auto& c : { Case { "empty", {} }, Case { "truncated", truncated }, Case { "garbage", garbage },
                           Case { "lying header", lying } })
    {
        Fixture f (c.bytes, 96000.0);
        EXPECT_EQ (f.module->getImpulseResponse().getNumSamples(), 0) << c.name;
        EXPECT_EQ (f.module->getTailLengthSeconds(), 0.0) << c.name;

        // Set before preparing, so the module starts at the dry end and must pass the input
        // through unchanged from the first sample.
        f.setKnob (0.0f);
        f.prepare (48000.0);
        const auto input = noise (2048);
        EXPECT_EQ (f.run ({ input, input })[0], input) << c.name;
    }

    // A null pointer with a size and a valid pointer with none must both give an empty buffer.
    EXPECT_EQ (reader.module->readIr (nullptr, 100).getNumSamples(), 0);
    EXPECT_EQ (reader.module->readIr (static_cast<const char*> (good.getData()), 0).getNumSamples(), 0);
}

TEST (RoomReverbProcessor, EditionRoomResponseIsAStereoSecondAt96kHz)
{
    TonewickGemel::GemelRoomReverbConfig config;
    if (config.getIrData() == nullptr)
        GTEST_SKIP() << "this build has no compiled-in resource table";

    juce::AudioParameterFloat room ("Room", "Room", { 0.0f, 1.0f }, 0.5f);
    kx::RoomReverbState state;
    Module module (room, state, std::make_unique<TonewickGemel::GemelRoomReverbConfig>());
    EXPECT_EQ (module.getImpulseResponse().getNumChannels(), 2);
    EXPECT_EQ (module.getImpulseResponse().getNumSamples(), 100800);
    // 100800 samples at 96 kHz last 1.05 s.
    EXPECT_NEAR (module.getTailLengthSeconds(), 1.05, 1e-9);
}

TEST (RoomReverbProcessor, ABlockLongerThanAnnouncedSoundsLikeTheSameAudioInAnnouncedBlocks)
{
    // At 96 kHz the resampler converts no more than the announced block; the module must not
    // turn the rest into silence.
    auto render = [] (int hostBlock)
    {
        Fixture f (makeTapResponse (96000.0, 2000, 500), 96000.0);
        f.setKnob (0.8f);
        f.prepare (96000.0, 64);
        f.waitForResponse();
        // Changed directly and not through prepare(), so the module still expects 64 samples while
        // run() hands it up to 1000, which is not a multiple of 64.
        f.blockSize = hostBlock;
        const auto input = noise (6000);
        return f.run ({ input, noise (6000, 2) });
    };

    const auto announced = render (64);
    const auto longer = render (1000);
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < announced[0].size(); ++i)
            ASSERT_NEAR (longer[(size_t) ch][i], announced[(size_t) ch][i], 1e-5f) << "channel " << ch << ", sample " << i;
}
