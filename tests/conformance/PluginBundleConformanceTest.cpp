#include <gtest/gtest.h>

#include "common/HostedEditorTestSupport.h"

#include <atomic>
#include <random>
#include <thread>

using namespace test_support;

namespace
{
/** What the host shows of every parameter. The texts, not the values: a host keeps the raw
    value it last sent, the plug-in snaps it to its steps. */
juce::StringArray parameterTexts (juce::AudioPluginInstance& plugin)
{
    juce::StringArray texts;
    for (auto* parameter : plugin.getParameters())
        texts.add (parameter->getName (1024) + ": " + parameter->getCurrentValueAsText());
    return texts;
}

void randomiseParameters (juce::AudioPluginInstance& plugin, std::mt19937& random)
{
    std::uniform_real_distribution<float> value (0.0f, 1.0f);
    for (auto* parameter : ownParameters (plugin))
        parameter->setValue (value (random));
}

/** Plays the plucked note (the same on every input) through the plug-in in blocks of blockSize,
    the first of firstBlockSize when given, and returns the whole output. */
juce::AudioBuffer<float> renderNote (juce::AudioPluginInstance& plugin, double rate, int length, int blockSize,
                                     int firstBlockSize = 0)
{
    return render (plugin, onEveryInput (plugin, pluckedNote (rate, length)), blockSize, firstBlockSize);
}

/** In real time the plug-in's graph builds its render sequence on the plug-in's own message
    thread after each preparation and plays silence until then (a few milliseconds in a host).
    Plays noise, as a host's audio thread does, until sound comes out; false if it never does. */
bool playUntilSounding (juce::AudioPluginInstance& plugin, int blockSize)
{
    std::mt19937 random (1);
    juce::AudioBuffer<float> buffer (numBufferChannels (plugin), blockSize);
    juce::MidiBuffer midi;

    for (int attempt = 0; attempt < 2000; ++attempt)
    {
        fillNoise (buffer, blockSize, random, 0.3f);
        plugin.processBlock (buffer, midi);
        if (peakOf (buffer, plugin.getTotalNumOutputChannels(), 0, blockSize) > 0.0f)
            return true;
        juce::Thread::sleep (1);
    }
    return false;
}

/** Blocks of noise processed on a thread of its own, as a host's audio thread does, until stopped. */
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& pluginToPlay, int blockSizeToUse)
        : plugin (pluginToPlay), blockSize (blockSizeToUse), thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int badSamples() const { return bad; }
    int blocksPlayed() const { return blocks; }

private:
    void run()
    {
        std::mt19937 random (3);
        juce::AudioBuffer<float> buffer (numBufferChannels (plugin), blockSize);
        juce::MidiBuffer midi;

        while (running)
        {
            fillNoise (buffer, blockSize, random, 0.3f);
            plugin.processBlock (buffer, midi);
            bad += countBadSamples (buffer, plugin.getTotalNumOutputChannels(), blockSize);
            ++blocks;
            std::this_thread::yield();
        }
    }

    juce::AudioPluginInstance& plugin;
    const int blockSize;
    std::atomic<bool> running { true };
    std::atomic<int> bad { 0 }, blocks { 0 };
    std::thread thread; // last: it starts running in the constructor
};
} // namespace

TEST (PluginBundleConformance, EveryParameterTextReadsBackToTheSameText)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    std::mt19937 random (11);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);

    // The host's bypass switch too: hosts show and type its text like any other.
    for (auto* parameter : plugin->getParameters())
    {
        SCOPED_TRACE (parameter->getName (1024));

        std::vector<float> values { 0.0f, 0.5f, 1.0f, parameter->getDefaultValue() };
        const auto steps = parameter->getNumSteps();
        if (steps > 1 && steps <= 100)
            for (int step = 0; step < steps; ++step)
                values.push_back ((float) step / (float) (steps - 1));
        for (int i = 0; i < 50; ++i)
            values.push_back (anyValue (random));

        for (const auto value : values)
        {
            const auto text = parameter->getText (value, 1024);
            ASSERT_TRUE (text.isNotEmpty()) << value;

            const auto readBack = parameter->getValueForText (text);
            EXPECT_GE (readBack, 0.0f) << text;
            EXPECT_LE (readBack, 1.0f) << text;
            EXPECT_EQ (parameter->getText (readBack, 1024), text) << "value " << value << " read back as " << readBack;
        }
    }
}

TEST (PluginBundleConformance, AutomationAtEveryRateAndBlockSizeGivesFiniteBoundedOutput)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    const auto parameters = ownParameters (*plugin);
    auto* hostBypass = plugin->getBypassParameter();
    const auto outputs = plugin->getTotalNumOutputChannels();

    std::mt19937 random (5);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    std::uniform_int_distribution<int> anyParameter (0, parameters.size() - 1);
    std::uniform_int_distribution<int> oneIn (0, 63);

    // A host that automates moves some parameter every 32 samples; the host's bypass switch moves
    // now and then. JUCE's VST3 client applies the last change of each parameter at a block's
    // start, so half the blocks are split at the changes, as sample-accurate hosts do.
    const auto automate = [&] {
        parameters[anyParameter (random)]->setValue (anyValue (random));
        if (hostBypass != nullptr && oneIn (random) == 0)
            hostBypass->setValue (hostBypass->getValue() < 0.5f ? 1.0f : 0.0f);
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto announcedBlockSize : { 64, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of up to " + juce::String (announcedBlockSize));
            plugin->prepareToPlay (rate, announcedBlockSize);
            ASSERT_TRUE (playUntilSounding (*plugin, announcedBlockSize));

            juce::AudioBuffer<float> buffer (numBufferChannels (*plugin), announcedBlockSize);
            juce::MidiBuffer midi;
            std::uniform_int_distribution<int> anyLength (64, announcedBlockSize);
            int badSamples = 0;
            float peak = 0.0f;

            for (int done = 0; done < (int) (rate * 0.25);)
            {
                const auto length = anyLength (random);
                fillNoise (buffer, length, random, 0.5f);

                if (oneIn (random) < 32)
                {
                    for (int start = 0; start < length; start += 32)
                    {
                        automate();
                        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                                        juce::jmin (32, length - start));
                        plugin->processBlock (piece, midi);
                    }
                }
                else
                {
                    for (int start = 0; start < length; start += 32)
                        automate();
                    juce::AudioBuffer<float> whole (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), length);
                    plugin->processBlock (whole, midi);
                }

                badSamples += countBadSamples (buffer, outputs, length);
                peak = juce::jmax (peak, peakOf (buffer, outputs, 0, length));
                done += length;
            }

            plugin->releaseResources();
            EXPECT_EQ (badSamples, 0);
            // Noise at -6 dBFS with every control anywhere: nothing blows up (+24 dBFS leaves
            // room for the gain stages at their maximum).
            EXPECT_LT (peak, 16.0f);
        }
    }
}

TEST (PluginBundleConformance, StateSurvivesRandomisationAndRestoresIntoAFreshInstance)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    std::mt19937 random (21);
    juce::AudioBuffer<float> buffer (numBufferChannels (*plugin), 512);
    juce::MidiBuffer midi;

    const auto play = [&] (juce::AudioPluginInstance& instance, int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            fillNoise (buffer, 512, random, 0.3f);
            instance.processBlock (buffer, midi);
        }
        pumpMessages (20);
    };

    plugin->prepareToPlay (48000.0, 512);
    play (*plugin, 4);
    const auto original = stateOf (*plugin);
    const auto originalTexts = parameterTexts (*plugin);

    // get -> randomise every parameter -> set -> get gives the same bytes, and still does once
    // the plug-in has processed and its posted work has run.
    randomiseParameters (*plugin, random);
    play (*plugin, 4);
    ASSERT_NE (stateOf (*plugin), original);

    plugin->setStateInformation (original.getData(), (int) original.getSize());
    EXPECT_EQ (stateOf (*plugin), original);
    EXPECT_EQ (parameterTexts (*plugin), originalTexts);
    play (*plugin, 4);
    EXPECT_EQ (stateOf (*plugin), original);

    // A randomised state restores into a fresh instance that never played.
    randomiseParameters (*plugin, random);
    play (*plugin, 4);
    const auto randomised = stateOf (*plugin);
    const auto randomisedTexts = parameterTexts (*plugin);

    auto fresh = loadBundle();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (randomised.getData(), (int) randomised.getSize());
    EXPECT_EQ (stateOf (*fresh), randomised);
    EXPECT_EQ (parameterTexts (*fresh), randomisedTexts);
}

TEST (PluginBundleConformance, StateSetWhileAnotherThreadProcessesLeavesFiniteOutput)
{
    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    std::mt19937 random (9);
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 4; ++i)
    {
        randomiseParameters (*plugin, random);
        pumpMessages (5);
        states.push_back (stateOf (*plugin));
    }

    constexpr int rounds = 24;
    AudioThread audio (*plugin, 256);
    for (int round = 0; round < rounds; ++round)
    {
        const auto& state = states[(size_t) round % states.size()];
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        pumpMessages (5);
    }
    audio.stop();

    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_EQ (audio.badSamples(), 0);

    // The last state set is the one the plug-in holds once everything it posted has run.
    pumpMessages (20);
    EXPECT_EQ (stateOf (*plugin), states[(size_t) (rounds - 1) % states.size()]);
}

TEST (PluginBundleConformance, PreparingAgainAtOtherRatesKeepsPlaying)
{
    auto plugin = loadBundle (44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    // Offline, so that every block after a preparation counts (see playUntilSounding()).
    plugin->setNonRealtime (true);

    // A host changes rate and block size with prepareToPlay alone. Below 44 kHz the plug-in
    // plays silence, and plays again at the next usable rate.
    const std::pair<double, int> settings[] = { { 44100.0, 512 }, { 96000.0, 128 }, { 22050.0, 256 },
                                                { 48000.0, 1024 }, { 44100.0, 1 } };
    for (const auto& [rate, blockSize] : settings)
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
        plugin->prepareToPlay (rate, blockSize);

        const auto length = (int) (rate * 0.3);
        const auto output = renderNote (*plugin, rate, length, blockSize);
        const auto outputs = output.getNumChannels();
        EXPECT_EQ (countBadSamples (output, outputs, length), 0);

        if (rate < 44000.0)
        {
            EXPECT_EQ (peakOf (output, outputs, 0, length), 0.0f);
            continue;
        }

        for (int part = 0; part < 3; ++part)
            EXPECT_GT (output.getRMSLevel (0, part * length / 3, length / 3), 0.005f) << "part " << part;
    }
}

TEST (PluginBundleConformance, EveryChannelLayoutItAcceptsPlaysTheNoteOnEveryOutput)
{
    constexpr double rate = 48000.0;
    constexpr int length = 24000;
    const std::pair<int, int> layouts[] = { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 } };

    for (const auto& [inputs, outputs] : layouts)
    {
        SCOPED_TRACE (juce::String (inputs) + " in, " + juce::String (outputs) + " out");
        auto plugin = loadBundle (rate, 512);
        ASSERT_NE (plugin, nullptr);

        ASSERT_TRUE (plugin->setBusesLayout (layoutOf (inputs, outputs)));

        plugin->setNonRealtime (true);
        plugin->prepareToPlay (rate, 512);
        const auto output = renderNote (*plugin, rate, length, 512);

        ASSERT_EQ (output.getNumChannels(), outputs);
        EXPECT_EQ (countBadSamples (output, outputs, length), 0);
        for (int channel = 0; channel < outputs; ++channel)
            for (int part = 0; part < 2; ++part)
                EXPECT_GT (output.getRMSLevel (channel, part * length / 2, length / 2), 0.005f) << "channel " << channel << ", part " << part;
    }
}

TEST (PluginBundleConformance, TheHostHearsTheLatencyOfEveryRateAndItMatchesTheDryPath)
{
    auto plugin = loadBundle (44100.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (true);
    auto* power = parameterNamed (*plugin, "Power");
    ASSERT_NE (power, nullptr);

    for (const auto rate : { 44100.0, 96000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        power->setValue (1.0f);
        plugin->prepareToPlay (rate, 512);

        // Power off plays the dry input, delayed to line up with the processed signal: an
        // impulse shows that delay once the 15 ms fade has ended.
        power->setValue (0.0f);
        juce::AudioBuffer<float> buffer (numBufferChannels (*plugin), 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < 8; ++b)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
        }

        buffer.clear();
        for (int channel = 0; channel < plugin->getTotalNumInputChannels(); ++channel)
            buffer.setSample (channel, 100, 1.0f);
        plugin->processBlock (buffer, midi);

        int delay = -1;
        for (int i = 0; i < 512 && delay < 0; ++i)
            if (std::abs (buffer.getSample (0, i)) > 0.5f)
                delay = i - 100;
        ASSERT_GE (delay, 0);

        // The plug-in announces a changed latency through the host's message thread.
        for (int attempt = 0; attempt < 200 && plugin->getLatencySamples() != delay; ++attempt)
            pumpMessages (10);
        EXPECT_EQ (plugin->getLatencySamples(), delay);
    }
}

TEST (PluginBundleConformance, TheLatencyIsRightWhenPrepareToPlayReturnsAtEveryRate)
{
    // A host or tool that reads the latency once, right after preparing, without running its
    // message loop: the plug-in must already answer with the figure of the new rate, also when
    // it was prepared at another rate before.
    auto plugin = loadBundle (96000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (true);

    struct Case { double rate; int latency; };
    for (const auto c : { Case { 44100.0, 10 }, Case { 96000.0, 0 }, Case { 48000.0, 10 }, Case { 88200.0, 12 }, Case { 192000.0, 23 } })
    {
        SCOPED_TRACE (c.rate);
        plugin->prepareToPlay (c.rate, 512);
        EXPECT_EQ (RenderTool::currentLatencySamples (*plugin), c.latency);
        plugin->releaseResources();
    }
}

TEST (PluginBundleConformance, OneSampleBlocksSoundAsFullBlocks)
{
    constexpr double rate = 44100.0;
    constexpr int length = 11025;

    // The skip gate decides per block whether the amplifier runs; both start with the same
    // block, so that the gate opens alike, and go on in blocks of 512 and of 1 sample.
    const auto renderInBlocksOf = [&] (int blockSize) {
        auto plugin = loadBundle (rate, 512);
        plugin->setNonRealtime (true);
        plugin->prepareToPlay (rate, 512);
        return renderNote (*plugin, rate, length, blockSize, 512);
    };

    const auto full = renderInBlocksOf (512);
    const auto single = renderInBlocksOf (1);

    ASSERT_EQ (full.getNumChannels(), single.getNumChannels());
    ASSERT_GT (full.getRMSLevel (0, 0, length), 0.005f);
    EXPECT_EQ (countBadSamples (single, single.getNumChannels(), length), 0);

    float largestDifference = 0.0f;
    for (int channel = 0; channel < full.getNumChannels(); ++channel)
        for (int i = 0; i < length; ++i)
            largestDifference = juce::jmax (largestDifference, std::abs (full.getSample (channel, i) - single.getSample (channel, i)));
    EXPECT_LT (largestDifference, 1.0e-5f);
}

TEST (PluginBundleConformance, SilenceInGivesSilenceOutAfterTheReportedTail)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = loadBundle (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (rate, blockSize);

    const auto tail = plugin->getTailLengthSeconds();
    EXPECT_DOUBLE_EQ (tail, 6.0);

    // The longest tail the controls allow.
    for (const auto* name : { "Reverb Enable", "Reverb Level", "Reverb Size", "Room Level" })
    {
        auto* parameter = parameterNamed (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValue (1.0f);
    }

    // A second of the note, the reported tail of silence, then a second that must be silent.
    const auto noteEnd = (int) rate;
    const auto tailEnd = noteEnd + (int) std::ceil (tail * rate);
    const auto length = tailEnd + (int) rate;
    const auto outputs = plugin->getTotalNumOutputChannels();
    juce::AudioBuffer<float> afterTail (outputs, (int) rate);
    juce::AudioBuffer<float> buffer (numBufferChannels (*plugin), blockSize);
    juce::MidiBuffer midi;
    float peakWhilePlaying = 0.0f;

    for (int start = 0; start < length; start += blockSize)
    {
        buffer.clear();
        for (int i = 0; i < blockSize && start + i < noteEnd; ++i)
            for (int channel = 0; channel < plugin->getTotalNumInputChannels(); ++channel)
                buffer.setSample (channel, i, pluckedNoteSample (start + i, rate));

        plugin->processBlock (buffer, midi);
        ASSERT_EQ (countBadSamples (buffer, outputs, blockSize), 0) << start;

        if (start < noteEnd)
            peakWhilePlaying = juce::jmax (peakWhilePlaying, peakOf (buffer, outputs, 0, blockSize));

        for (int i = 0; i < blockSize; ++i)
            if (start + i >= tailEnd && start + i < length)
                for (int channel = 0; channel < outputs; ++channel)
                    afterTail.setSample (channel, start + i - tailEnd, buffer.getSample (channel, i));
    }

    EXPECT_GT (peakWhilePlaying, 0.01f);

    // No signal is left: every channel stays within -120 dBFS of a constant. That constant is the
    // Vorlex drive's resting point (about -84 dBFS here), which it holds until the skip gate's
    // verdict silences the chain (TonewickProcessorConformance checks that, 24 s on).
    for (int channel = 0; channel < outputs; ++channel)
    {
        SCOPED_TRACE (channel);
        const auto range = afterTail.findMinMax (channel, 0, afterTail.getNumSamples());
        EXPECT_LT (range.getLength() * 0.5f, std::pow (10.0f, -120.0f / 20.0f));
        EXPECT_LT (std::abs (range.getStart()), std::pow (10.0f, -80.0f / 20.0f));
    }
}

TEST (PluginBundleConformance, EditorOpensAndClosesTwentyTimesWhileAnotherThreadProcesses)
{
    if (! prepareDisplayForEditors())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    plugin->prepareToPlay (48000.0, 256);

    AudioThread audio (*plugin, 256);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_NO_FATAL_FAILURE (openAndCloseEditor (*plugin, 10, 2));
    }
    audio.stop();

    EXPECT_GT (audio.blocksPlayed(), 0);
    EXPECT_EQ (audio.badSamples(), 0);
}
