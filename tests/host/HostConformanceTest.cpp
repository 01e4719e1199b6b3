#include <gtest/gtest.h>

#include "ParameterSetting.h"
#include "PluginLoader.h"

#include <juce_dsp/juce_dsp.h>

#include <X11/Xlib.h>

#include <cmath>
#include <random>

namespace
{
const juce::File bundle { TONEWICK_VST3_BUNDLE };

struct Loaded
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::PluginDescription description;
};

Loaded load (double sampleRate = 48000.0, int blockSize = 512)
{
    Loaded loaded;
    juce::String error;
    loaded.plugin = RenderTool::loadVst3Plugin (bundle, sampleRate, blockSize, error, &loaded.description);
    EXPECT_NE (loaded.plugin, nullptr) << error;
    return loaded;
}

/** Parameters as the host lists them, without the bypass switch that JUCE's wrapper adds. */
juce::StringArray parameterNames (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            names.add (p->getName (1024));
    return names;
}

void fillWithNoise (juce::AudioBuffer<float>& buffer, std::mt19937& random)
{
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, noise (random));
}

/** Counts output samples that are not finite or are denormal. */
int countBadSamples (const juce::AudioBuffer<float>& buffer, int numChannels)
{
    int bad = 0;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (channel, i);
            if (! std::isfinite (x) || std::fpclassify (x) == FP_SUBNORMAL)
                ++bad;
        }
    return bad;
}

/** The host's parameter of that name; the test fails when there is none. */
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (1024) == name)
            return p;

    ADD_FAILURE() << "no parameter " << name;
    return nullptr;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

struct ProcessResult
{
    int badSamples = 0;
    double outputRms = 0.0;
};

/** Runs `totalSamples` of noise through the plug-in in blocks of `blockSize`. */
ProcessResult processNoise (juce::AudioPluginInstance& plugin, int blockSize, int totalSamples, std::mt19937& random)
{
    const auto outputs = plugin.getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), outputs), blockSize);
    juce::MidiBuffer midi;
    ProcessResult result;
    double sumOfSquares = 0.0;

    for (int done = 0; done < totalSamples; done += blockSize)
    {
        fillWithNoise (buffer, random);
        plugin.processBlock (buffer, midi);
        result.badSamples += countBadSamples (buffer, outputs);
        for (int channel = 0; channel < outputs; ++channel)
            sumOfSquares += std::pow (buffer.getRMSLevel (channel, 0, blockSize), 2.0) * blockSize;
    }

    result.outputRms = std::sqrt (sumOfSquares / ((double) totalSamples * juce::jmax (1, outputs)));
    return result;
}
} // namespace

TEST (HostConformance, IdentityAsTheHostSeesIt)
{
    auto loaded = load();
    ASSERT_NE (loaded.plugin, nullptr);

    EXPECT_EQ (loaded.description.name, "Tonewick - Gemel");
    EXPECT_EQ (loaded.description.manufacturerName, "Korvane Digital");
    EXPECT_EQ (loaded.description.version, "1.0.213");
    EXPECT_EQ (loaded.description.category, "Fx|Distortion");
    EXPECT_EQ (loaded.description.pluginFormatName, "VST3");
    EXPECT_FALSE (loaded.description.isInstrument);
    EXPECT_EQ (loaded.plugin->getName(), "Tonewick - Gemel");
    EXPECT_EQ (loaded.plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (loaded.plugin->getTotalNumOutputChannels(), 2);
}

TEST (HostConformance, TheBundleExportsItsModuleEntryPointsOnly)
{
    // Anything else exported, JUCE's inline and template code included, could bind to another
    // copy of the same symbol in the host or in another plug-in built from this code.
    const auto binary = bundle.getChildFile ("Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so");
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    juce::ChildProcess nm;
    if (! nm.start (juce::StringArray { "nm", "-D", "--defined-only", "--format=posix", binary.getFullPathName() }))
        GTEST_SKIP() << "needs nm (binutils)";

    const auto listing = nm.readAllProcessOutput();
    ASSERT_EQ (nm.getExitCode(), 0u) << listing;

    juce::StringArray exported;
    for (const auto& line : juce::StringArray::fromLines (listing.trim()))
        exported.add (line.upToFirstOccurrenceOf (" ", false, false));
    exported.sort (false);

    EXPECT_EQ (exported, juce::StringArray ({ "GetPluginFactory", "ModuleEntry", "ModuleExit" })) << listing;
}

TEST (HostConformance, ParameterList)
{
    auto loaded = load();
    ASSERT_NE (loaded.plugin, nullptr);
    auto& plugin = *loaded.plugin;

    EXPECT_EQ (parameterNames (plugin), juce::StringArray ({ "Input Volume", "Output Volume", "Gate Enable", "Gate Mode",
                                                             "Gate Threshold", "Power", "DSP Quality", "Amp Gain", "Pedal",
                                                             "Reverb Enable", "Reverb Level", "Reverb Size", "Vibrato Enable",
                                                             "Vibrato Intensity", "Vibrato Speed", "Room Level", "Pan" }));

    auto* quality = parameterNamed (plugin, "DSP Quality");
    ASSERT_NE (quality, nullptr);
    EXPECT_EQ (quality->getCurrentValueAsText(), "High");
    EXPECT_EQ (quality->getNumSteps(), 2);

    auto* power = parameterNamed (plugin, "Power");
    ASSERT_NE (power, nullptr);
    EXPECT_EQ (power->getCurrentValueAsText(), "On");
    EXPECT_EQ (parameterNamed (plugin, "Gate Mode")->getCurrentValueAsText(), "Soft");
    EXPECT_EQ (parameterNamed (plugin, "Input Volume")->getCurrentValueAsText().getFloatValue(), 0.0f);

    // The render tool finds them by the plug-in's identifiers, the power switch's "Bypass" too.
    EXPECT_EQ (RenderTool::findParameter (plugin, "Bypass"), power);
    EXPECT_EQ (RenderTool::findParameter (plugin, "Gate-Threshold"), parameterNamed (plugin, "Gate Threshold"));
    EXPECT_EQ (RenderTool::findParameter (plugin, "DSP-Quality"), quality);
}

TEST (HostConformance, PlaysAGuitarNoteThroughAmplifierCabinetAndDriveWithTheReportedLatency)
{
    auto loaded = load();
    ASSERT_NE (loaded.plugin, nullptr);
    auto& plugin = *loaded.plugin;

    plugin.setNonRealtime (true);
    plugin.prepareToPlay (48000.0, 256);

    // The plug-in announces its latency after preparing; the host hears of it on its message thread.
    for (int attempt = 0; attempt < 500 && plugin.getLatencySamples() != 8; ++attempt)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (plugin.getLatencySamples(), 8);

    // Half a second of a plucked low A, the same on both channels.
    constexpr int length = 256 * 94;
    juce::AudioBuffer<float> note (1, length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / 48000.0;
        double x = 0.0;
        for (int k = 1; k <= 12; ++k)
            x += std::sin (juce::MathConstants<double>::twoPi * 110.0 * k * t) * std::exp (-(2.0 + 0.6 * k) * t) / k;
        note.setSample (0, i, (float) (0.15 * x));
    }

    juce::AudioBuffer<float> output (2, length);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += 256)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, note, 0, start, 256);
        plugin.processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, buffer, channel, 0, 256);
    }
    plugin.releaseResources();

    EXPECT_EQ (countBadSamples (output, 2), 0);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (output.getRMSLevel (channel, 0, length), 0.005f) << channel;

    // Clearly processed: no gain makes the note, aligned by the latency, more than roughly
    // resemble what came out.
    double inner = 0.0, noteEnergy = 0.0, outputEnergy = 0.0;
    for (int i = 8; i < length; ++i)
    {
        const auto x = (double) note.getSample (0, i - 8), y = (double) output.getSample (0, i);
        inner += x * y;
        noteEnergy += x * x;
        outputEnergy += y * y;
    }
    const auto correlation = inner / std::sqrt (noteEnergy * outputEnergy);
    EXPECT_LT (std::abs (correlation), 0.9) << correlation;

    // The amplifier's harmonics: clearly more of the energy lies above 1.5 kHz than in the note
    // (about three times with the current models; twice leaves room for retrained ones).
    const auto shareAbove1500Hz = [] (const juce::AudioBuffer<float>& b) {
        juce::dsp::IIR::Filter<float> highPass (juce::dsp::IIR::Coefficients<float>::makeHighPass (48000.0, 1500.0));
        double total = 0.0, high = 0.0;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const auto x = b.getSample (0, i);
            const auto h = highPass.processSample (x);
            total += (double) x * x;
            high += (double) h * h;
        }
        return high / total;
    };
    EXPECT_GT (shareAbove1500Hz (output), 2.0 * shareAbove1500Hz (note));
}

TEST (HostConformance, NoiseAtEveryRateAndBlockSizeGivesFiniteOutputWithoutDenormals)
{
    auto loaded = load();
    ASSERT_NE (loaded.plugin, nullptr);
    auto& plugin = *loaded.plugin;
    std::mt19937 random (42);

    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (const auto blockSize : { 1, 64, 128, 512, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize));
            plugin.prepareToPlay (rate, blockSize);
            const auto result = processNoise (plugin, blockSize, juce::jmax (blockSize * 4, 1024), random);
            plugin.releaseResources();
            EXPECT_EQ (result.badSamples, 0);
        }
    }
}

TEST (HostConformance, OfflineRenderingPassesTheSignalFromTheFirstBlock)
{
    auto loaded = load();
    ASSERT_NE (loaded.plugin, nullptr);
    auto& plugin = *loaded.plugin;
    std::mt19937 random (7);

    // Offline, the graph is in place before the first block, so nothing may be dropped.
    plugin.setNonRealtime (true);
    plugin.prepareToPlay (48000.0, 256);
    const auto result = processNoise (plugin, 256, 256, random);
    plugin.releaseResources();

    EXPECT_EQ (result.badSamples, 0);
    EXPECT_GT (result.outputRms, 0.01);
}

TEST (HostConformance, StateRestoresByteIdenticalIntoAFreshInstance)
{
    auto first = load();
    ASSERT_NE (first.plugin, nullptr);

    auto* quality = parameterNamed (*first.plugin, "DSP Quality");
    ASSERT_NE (quality, nullptr);
    quality->setValueNotifyingHost (0.0f); // "Normal": not the default
    first.plugin->prepareToPlay (48000.0, 512);
    std::mt19937 random (1);
    processNoise (*first.plugin, 512, 512, random);
    first.plugin->releaseResources();

    const auto saved = stateOf (*first.plugin);
    ASSERT_GT (saved.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second.plugin, nullptr);
    EXPECT_NE (stateOf (*second.plugin), saved);

    second.plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (parameterNamed (*second.plugin, "DSP Quality")->getCurrentValueAsText(), "Normal");
    EXPECT_EQ (stateOf (*second.plugin), saved);
}

TEST (HostConformance, EditorOpensAndClosesUnderX)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    // Xvfb runs no window manager, so some window-manager atoms are missing. Xlib's default
    // handler would end the process on such an error; installed before either copy of JUCE opens
    // its display, this one is what JUCE's own handlers fall back to.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    auto loaded = load();
    ASSERT_NE (loaded.plugin, nullptr);
    ASSERT_TRUE (loaded.plugin->hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (loaded.plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);

        loaded.plugin->editorBeingDeleted (editor.get());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}
