#include "PluginStateTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

// What is heard when a state that differs from the live one is loaded while the host plays.

using namespace plugin_state_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int frameLength = 480; // 10 ms
constexpr float toneLevel = 0.25f;

float toneSample (long long i)
{
    return toneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * 240.0 * (double) i / rate);
}

/** One block of the tone on every input, processed as JUCE's wrappers do (under the callback
    lock, silence while suspended); appends the first output channel. */
void playBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer, long long start, std::vector<float>& output)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, c < processor.getTotalNumInputChannels() ? toneSample (start + i) : 0.0f);

    juce::MidiBuffer midi;
    {
        const juce::ScopedLock lock (processor.getCallbackLock());
        if (processor.isSuspended())
            buffer.clear();
        else
            processor.processBlock (buffer, midi);
    }
    output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
}

/** The tone through a processor in `state` for `numSamples`, played on this thread. */
std::vector<float> steadyOutput (const juce::MemoryBlock& state, int numSamples)
{
    TonewickProcessor processor;
    load (processor, state);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (test_support::numBufferChannels (processor), blockSize);
    std::vector<float> output;
    for (long long start = 0; start < numSamples; start += blockSize)
        playBlock (processor, buffer, start, output);
    return output;
}

/** The tone through a processor in `from`, on an audio thread paced like a host's; `to` is
    loaded from this thread once `loadAt` samples have played. */
std::vector<float> outputAcrossALoad (const juce::MemoryBlock& from, const juce::MemoryBlock& to, int loadAt, int numSamples)
{
    TonewickProcessor processor;
    load (processor, from);
    processor.prepareToPlay (rate, blockSize);

    std::atomic<int> played { 0 };
    std::vector<float> output;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (test_support::numBufferChannels (processor), blockSize);
        const auto begin = std::chrono::steady_clock::now();
        for (long long start = 0; start < numSamples; start += blockSize)
        {
            std::this_thread::sleep_until (begin + std::chrono::microseconds ((long long) (1.0e6 * (double) start / rate)));
            playBlock (processor, buffer, start, output);
            played += blockSize;
        }
    });

    while (played.load() < loadAt)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    load (processor, to);

    audio.join();
    return output;
}

double frameLevelDb (const std::vector<float>& x, size_t start)
{
    double sum = 0.0;
    for (size_t i = start; i < start + frameLength; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (juce::jmax (sum / frameLength, 1.0e-18));
}

struct Steady
{
    double lowestFrameDb = 1000.0;
    float peak = 0.0f, largestStep = 0.0f;
};

Steady steadyOf (const std::vector<float>& x, size_t start, size_t end)
{
    Steady steady;
    for (auto frame = start; frame + frameLength <= end; frame += frameLength)
        steady.lowestFrameDb = juce::jmin (steady.lowestFrameDb, frameLevelDb (x, frame));
    for (auto i = start; i < end; ++i)
    {
        steady.peak = juce::jmax (steady.peak, std::abs (x[i]));
        steady.largestStep = juce::jmax (steady.largestStep, std::abs (x[i] - x[i - 1]));
    }
    return steady;
}
} // namespace

// A state that differs from the live one goes over as the same changes would while playing: a
// short cross-fade where the sound really changes, never louder than the old or the new sound
// (the amplifier's model change once swelled by up to 3 dB), and no gap. A new input mode,
// which rewires the chain, fades out and back in within 50 ms, without a step.
TEST (StateLoadSound, ADifferentStateGoesOverWithoutASwellAGapOrAStep)
{
    TonewickProcessor source;
    const auto before = stateOf (source);

    const auto withParameters = [] (std::map<juce::String, double> values) {
        return [values] (juce::XmlElement& state) {
            for (auto* param : state.getChildByName ("PARAMETERS")->getChildIterator())
                if (const auto it = values.find (param->getStringAttribute ("id")); it != values.end())
                    param->setAttribute ("value", it->second);
        };
    };

    const struct
    {
        const char* name;
        std::function<void (juce::XmlElement&)> change;
        bool rewires = false;
    } cases[] = {
        { "another cabinet", [] (juce::XmlElement& state) { state.setAttribute ("cabIrValue", 3); } },
        { "no cabinet", [] (juce::XmlElement& state) { state.setAttribute ("cabIrValue", 1); } },
        { "another preset: gain, output, room, reverb and quality",
          [&] (juce::XmlElement& state) {
              withParameters ({ { "Amp-Gain", 8.0 }, { "Output-Volume", -4.0 }, { "Room", 0.6 }, { "Reverb Level", 0.7 } }) (state);
              state.setAttribute ("ultraQualityOn", 0);
          } },
        { "the other input mode", [] (juce::XmlElement& state) { state.setAttribute ("monoOn", state.getIntAttribute ("monoOn") == 0 ? 1 : 0); },
          true },
    };

    const auto loadAt = (int) (0.6 * rate), length = (int) (1.2 * rate);
    const auto steadyFrom = (size_t) (0.4 * rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto xml = xmlOf (before);
        c.change (*xml);
        const auto after = binaryOf (*xml);

        const auto output = outputAcrossALoad (before, after, loadAt, length);
        ASSERT_EQ ((int) output.size(), length);
        const auto newSound = steadyOutput (after, length);

        const auto a = steadyOf (output, steadyFrom, (size_t) loadAt);
        const auto b = steadyOf (newSound, steadyFrom, (size_t) length);
        const auto across = steadyOf (output, (size_t) loadAt, (size_t) length);
        ASSERT_GT (juce::jmin (a.lowestFrameDb, b.lowestFrameDb), -40.0) << "the tone does not come through";

        int framesInAGap = 0;
        for (auto frame = (size_t) loadAt; frame + frameLength <= output.size(); frame += frameLength)
            if (frameLevelDb (output, frame) < juce::jmin (a.lowestFrameDb, b.lowestFrameDb) - 3.0)
                ++framesInAGap;

        std::printf ("%s: old %.2f dB peak %.4f, new %.2f dB peak %.4f; across the load lowest %.2f dB (%d frames 3 dB below both), peak %.4f, "
                     "largest step %.4f (steady %.4f, %.4f)\n",
                     c.name, a.lowestFrameDb, (double) a.peak, b.lowestFrameDb, (double) b.peak, across.lowestFrameDb, framesInAGap,
                     (double) across.peak, (double) across.largestStep, (double) a.largestStep, (double) b.largestStep);

        EXPECT_LE (across.peak, juce::jmax (a.peak, b.peak) * juce::Decibels::decibelsToGain (0.5f)) << "louder than both";
        // A cut steps by about the tone's level, twenty times the steepest slope of either
        // sound; what passes between two sounds may be a little steeper than both.
        EXPECT_LE (across.largestStep, juce::jmax (a.largestStep, b.largestStep) * 1.5f) << "a step";
        EXPECT_LE (framesInAGap, c.rewires ? 5 : 0) << "a gap";
    }
}
