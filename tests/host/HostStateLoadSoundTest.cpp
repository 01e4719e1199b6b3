#include <gtest/gtest.h>

#include "common/DirectVst3Host.h"
#include "common/StereoProcessBlock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

// What a host hears while it hands the plug-in states: a steady tone played on an audio thread
// paced like a host's, and states given from the host's own thread meanwhile.

using namespace test_support;
using namespace Steinberg;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int frameLength = 480; // 10 ms

/** Plays a steady sine on both inputs through the plug-in, in real time: each block is handed
    over when the previous one would have been heard, as an audio interface asks for them. Keeps
    the first output channel. */
class PacedTone
{
public:
    PacedTone (DirectVst3Plugin& p, double frequency, float amplitude)
        : plugin (p), radiansPerSample (juce::MathConstants<double>::twoPi * frequency / rate), level (amplitude)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, rate };
        EXPECT_EQ (plugin.processor->setupProcessing (setup), kResultOk);
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        plugin.processor->setBusArrangements (&stereo, 1, &stereo, 1);
        plugin.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        plugin.component->setActive (true);
        plugin.processor->setProcessing (true);
        output.reserve ((size_t) (rate * 60));
        thread = std::thread ([this] { run(); });
    }

    ~PacedTone() { stop(); }

    void stop()
    {
        if (! thread.joinable())
            return;

        keepPlaying = false;
        thread.join();
        plugin.processor->setProcessing (false);
        plugin.component->setActive (false);
    }

    /** Samples played so far. */
    int played() const { return playedSamples.load(); }

    /** Waits until `samples` more have been played. */
    void waitFor (int samples) const
    {
        const auto until = played() + samples;
        while (played() < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    /** The first output channel; read once stopped. */
    std::vector<float> output;

private:
    void run()
    {
        StereoProcessBlock block (blockSize);
        const auto blockDuration = std::chrono::duration<double> (blockSize / rate);
        const auto start = std::chrono::steady_clock::now();
        long long sample = 0;

        for (int blocks = 0; keepPlaying.load(); ++blocks)
        {
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration * blocks));

            for (int i = 0; i < blockSize; ++i)
                block.left[(size_t) i] = block.right[(size_t) i] = level * (float) std::sin (radiansPerSample * (double) (sample + i));

            plugin.processor->process (block.data);
            output.insert (output.end(), block.outLeft.begin(), block.outLeft.end());
            sample += blockSize;
            playedSamples += blockSize;
        }
    }

    DirectVst3Plugin& plugin;
    const double radiansPerSample;
    const float level;
    std::atomic<bool> keepPlaying { true };
    std::atomic<int> playedSamples { 0 };
    std::thread thread;
};

double decibels (double x)
{
    return 20.0 * std::log10 (juce::jmax (x, 1.0e-9));
}

double frameLevelDb (const std::vector<float>& x, size_t start)
{
    double sum = 0.0;
    for (size_t i = start; i < start + frameLength; ++i)
        sum += (double) x[i] * x[i];
    return decibels (std::sqrt (sum / frameLength));
}

float peakOf (const std::vector<float>& x, size_t start, size_t end)
{
    float peak = 0.0f;
    for (size_t i = start; i < end; ++i)
        peak = juce::jmax (peak, std::abs (x[i]));
    return peak;
}
} // namespace

// Reloading the state the plug-in already has (a host re-picking the same preset while the
// guitarist plays) must not be heard: every 10 ms of the output stays within 1 dB of the steady
// tone, and no sample rises above its steady peak. Before, each load silenced the output for the
// load's length (processing was suspended) and came back with a burst about 3 dB above the tone.
TEST (HostStateLoadSound, ReloadingItsOwnStateWhilePlayingIsInaudible)
{
    CountingComponentHandler handler;
    auto plugin = DirectVst3Plugin::load (&handler);
    ASSERT_NE (plugin, nullptr);

    BytesStream saved;
    ASSERT_EQ (plugin->component->getState (&saved), kResultOk);

    constexpr int loads = 20;
    const auto settleSamples = (int) (1.5 * rate);
    const auto steadySamples = (int) (0.5 * rate);
    const auto spacing = (int) (0.1 * rate);

    PacedTone tone (*plugin, 240.0, 0.25f);
    tone.waitFor (settleSamples + steadySamples);
    const auto firstLoad = (size_t) tone.played();

    for (int load = 0; load < loads; ++load)
    {
        BytesStream stream (saved.bytes);
        EXPECT_EQ (plugin->component->setState (&stream), kResultTrue);
        tone.waitFor (spacing);
    }

    tone.waitFor ((int) (0.3 * rate));
    tone.stop();
    const auto& output = tone.output;
    ASSERT_GT (output.size(), firstLoad + (size_t) (loads * spacing));

    // The steady tone: its frames' levels and its peak, just before the first load.
    const auto steadyStart = (size_t) settleSamples;
    double steadyLow = 1000.0, steadyHigh = -1000.0;
    for (auto start = steadyStart; start + frameLength <= firstLoad; start += frameLength)
    {
        steadyLow = juce::jmin (steadyLow, frameLevelDb (output, start));
        steadyHigh = juce::jmax (steadyHigh, frameLevelDb (output, start));
    }
    const auto steadyPeak = peakOf (output, steadyStart, firstLoad);
    ASSERT_GT (steadyLow, -40.0) << "the tone does not come through";

    double lowest = 1000.0, highest = -1000.0;
    int framesOutside = 0, frames = 0;
    for (auto start = firstLoad; start + frameLength <= output.size(); start += frameLength, ++frames)
    {
        const auto level = frameLevelDb (output, start);
        lowest = juce::jmin (lowest, level);
        highest = juce::jmax (highest, level);
        if (level < steadyLow - 1.0 || level > steadyHigh + 1.0)
            ++framesOutside;
    }
    const auto peak = peakOf (output, firstLoad, output.size());

    std::printf ("steady frames %.2f to %.2f dB, peak %.4f; over %d loads, frames %.2f to %.2f dB (%d of %d beyond 1 dB), peak %.4f\n",
                 steadyLow, steadyHigh, (double) steadyPeak, loads, lowest, highest, framesOutside, frames, (double) peak);
    EXPECT_EQ (framesOutside, 0);
    EXPECT_GT (lowest, steadyLow - 1.0);
    EXPECT_LT (highest, steadyHigh + 1.0);
    EXPECT_LT (decibels (peak), decibels (steadyPeak) + 0.5) << "a burst above the steady tone";
}
