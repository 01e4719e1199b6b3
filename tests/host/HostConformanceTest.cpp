#include <gtest/gtest.h>

#include "ParameterSetting.h"
#include "common/HostedEditorTestSupport.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace test_support;

namespace
{
/** Parameters as the host lists them, without the bypass switch that JUCE's wrapper adds. */
juce::StringArray parameterNames (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;
    for (auto* p : ownParameters (plugin))
        names.add (p->getName (1024));
    return names;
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
    juce::AudioBuffer<float> buffer (numBufferChannels (plugin), blockSize);
    juce::MidiBuffer midi;
    ProcessResult result;
    double sumOfSquares = 0.0;

    for (int done = 0; done < totalSamples; done += blockSize)
    {
        fillNoise (buffer, blockSize, random);
        plugin.processBlock (buffer, midi);
        result.badSamples += countBadSamples (buffer, outputs, blockSize);
        for (int channel = 0; channel < outputs; ++channel)
            sumOfSquares += std::pow (buffer.getRMSLevel (channel, 0, blockSize), 2.0) * blockSize;
    }

    result.outputRms = std::sqrt (sumOfSquares / ((double) totalSamples * juce::jmax (1, outputs)));
    return result;
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    return visitor.component;
}

juce::String textOf (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** What the VST3 validator's program scan reads: for every unit with a program list, the name
    of each of its programs ("" when the plug-in gives none). */
juce::StringArray programNamesOfEveryUnit (juce::AudioPluginInstance& plugin)
{
    using namespace Steinberg;
    juce::StringArray names;
    auto* component = componentOf (plugin);
    Vst::IUnitInfo* units = nullptr;

    if (component == nullptr || component->queryInterface (Vst::IUnitInfo::iid, (void**) &units) != kResultOk || units == nullptr)
    {
        ADD_FAILURE() << "the plug-in offers no unit information";
        return names;
    }

    for (int32 u = 0; u < units->getUnitCount(); ++u)
    {
        Vst::UnitInfo unit {};
        if (units->getUnitInfo (u, unit) != kResultOk || unit.programListId == Vst::kNoProgramListId)
            continue;

        for (int32 l = 0; l < units->getProgramListCount(); ++l)
        {
            Vst::ProgramListInfo list {};
            if (units->getProgramListInfo (l, list) != kResultOk || list.id != unit.programListId)
                continue;

            for (int32 p = 0; p < list.programCount; ++p)
            {
                Vst::String128 name {};
                names.add (units->getProgramName (list.id, p, name) == kResultOk ? textOf (name) : juce::String());
            }
        }
    }

    units->release();
    return names;
}
} // namespace

TEST (HostConformance, IdentityAsTheHostSeesIt)
{
    juce::PluginDescription description;
    const auto plugin = loadBundle (48000.0, 512, &description);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (description.name, "Tonewick - Gemel");
    EXPECT_EQ (description.manufacturerName, "Korvane Digital");
    EXPECT_EQ (description.version, "1.0.213");
    EXPECT_EQ (description.category, "Fx|Distortion");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "Tonewick - Gemel");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST (HostConformance, EveryProgramHasANameAndNoMidiIsClaimed)
{
    // The validator's "Scan Programs" fails on a program without a name.
    const auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);

    const auto names = programNamesOfEveryUnit (*plugin);
    ASSERT_EQ (names.size(), 1);
    for (int p = 0; p < names.size(); ++p)
        EXPECT_TRUE (names[p].isNotEmpty()) << "Program " << p << ": has no name";
    EXPECT_EQ (names[0], "Default");

    // The bundle has no event bus; the processor inside says the same.
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST (HostConformance, StereoInputToOneOutputPlaysWithThePanAnywhere)
{
    // A host that offers two inputs and one output: the panner's right side has no output to go
    // to, so hard right must not be silence.
    for (const auto normalisedPan : { 0.0f, 0.5f, 1.0f }) // +100 (hard right), centre, -100
    {
        SCOPED_TRACE (normalisedPan);
        auto plugin = loadBundle (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->setBusesLayout (layoutOf (2, 1)));

        auto* pan = parameterNamed (*plugin, "Pan");
        ASSERT_NE (pan, nullptr);
        pan->setValueNotifyingHost (normalisedPan);

        plugin->setNonRealtime (true);
        plugin->prepareToPlay (48000.0, 512);
        const auto output = render (*plugin, onEveryInput (*plugin, pluckedNote (48000.0, 24000)), 512);

        ASSERT_EQ (output.getNumChannels(), 1);
        EXPECT_EQ (countBadSamples (output, 1, output.getNumSamples()), 0);
        EXPECT_GT (output.getRMSLevel (0, 0, output.getNumSamples()), 0.005f);
    }
}

TEST (HostConformance, TheBundleExportsItsModuleEntryPointsOnly)
{
    // Anything else exported, JUCE's inline and template code included, could bind to another
    // copy of the same symbol in the host or in another plug-in built from this code.
    const auto bundle = builtBundle();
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
    const auto loaded = loadBundle();
    ASSERT_NE (loaded, nullptr);
    auto& plugin = *loaded;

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
    const auto loaded = loadBundle();
    ASSERT_NE (loaded, nullptr);
    auto& plugin = *loaded;

    plugin.setNonRealtime (true);
    plugin.prepareToPlay (48000.0, 256);

    // The plug-in announces its latency after preparing; the host hears of it on its message thread.
    for (int attempt = 0; attempt < 500 && plugin.getLatencySamples() != 10; ++attempt)
        pumpMessages (10);
    EXPECT_EQ (plugin.getLatencySamples(), 10);

    // Half a second of a plucked low A, the same on both channels.
    constexpr int length = 256 * 94;
    const auto note = pluckedNote (48000.0, length);
    const auto output = render (plugin, { note, note }, 256);

    // The same note 24 dB softer, where the amplifier plays nearly clean.
    auto softNote = note;
    for (auto& v : softNote)
        v *= 0.063f;
    plugin.reset();
    const auto softOutput = render (plugin, { softNote, softNote }, 256);
    plugin.releaseResources();

    EXPECT_EQ (countBadSamples (output, 2, length), 0);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_GT (output.getRMSLevel (channel, 0, length), 0.005f) << channel;

    // Clearly processed: no gain makes the note, aligned by the latency, more than roughly
    // resemble what came out.
    double inner = 0.0, noteEnergy = 0.0, outputEnergy = 0.0;
    for (int i = 8; i < length; ++i)
    {
        const auto x = (double) note[(size_t) (i - 8)], y = (double) output.getSample (0, i);
        inner += x * y;
        noteEnergy += x * x;
        outputEnergy += y * y;
    }
    const auto correlation = inner / std::sqrt (noteEnergy * outputEnergy);
    EXPECT_LT (std::abs (correlation), 0.9) << correlation;

    // The amplifier's harmonics: the note played firmly is no scaled copy of the same note played
    // 24 dB softer through the same chain, where the amplifier is nearly clean.
    EXPECT_GT (test_support::shareNotScalingWithLevel (output, softOutput), 0.05);
}

TEST (HostConformance, NoiseAtEveryRateAndBlockSizeGivesFiniteOutputWithoutDenormals)
{
    const auto loaded = loadBundle();
    ASSERT_NE (loaded, nullptr);
    auto& plugin = *loaded;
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
    const auto loaded = loadBundle();
    ASSERT_NE (loaded, nullptr);
    auto& plugin = *loaded;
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
    const auto first = loadBundle();
    ASSERT_NE (first, nullptr);

    auto* quality = parameterNamed (*first, "DSP Quality");
    ASSERT_NE (quality, nullptr);
    quality->setValueNotifyingHost (0.0f); // "Normal": not the default
    first->prepareToPlay (48000.0, 512);
    std::mt19937 random (1);
    processNoise (*first, 512, 512, random);
    first->releaseResources();

    const auto saved = stateOf (*first);
    ASSERT_GT (saved.getSize(), 0u);

    const auto second = loadBundle();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (stateOf (*second), saved);

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (parameterNamed (*second, "DSP Quality")->getCurrentValueAsText(), "Normal");
    EXPECT_EQ (stateOf (*second), saved);
}

TEST (HostConformance, EditorOpensAndClosesUnderX)
{
    if (! prepareDisplayForEditors())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    const auto plugin = loadBundle();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_NO_FATAL_FAILURE (openAndCloseEditor (*plugin, 200, 50));
    }
}

TEST (HostConformance, ProductEditorSurvivesWhatHostsDoWhileAudioPlays)
{
    if (! prepareDisplayForEditors())
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    auto first = loadBundle();
    auto second = loadBundle();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Audio keeps running on a thread of its own while the editors open, resize and close.
    std::atomic<bool> playing { true };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, 512);
                           juce::MidiBuffer midi;
                           while (playing.load())
                           {
                               for (auto* plugin : { first.get(), second.get() })
                               {
                                   for (int c = 0; c < 2; ++c)
                                       for (int i = 0; i < 512; ++i)
                                           buffer.setSample (c, i, 0.3f * std::sin (0.0144f * (float) i));
                                   plugin->processBlock (buffer, midi);
                               }
                               std::this_thread::sleep_for (std::chrono::milliseconds (5));
                           }
                       });

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> a (first->createEditorIfNeeded()), b (second->createEditorIfNeeded());
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        for (auto* editor : { a.get(), b.get() })
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        pumpMessages (200);

        // The product's skinned editor keeps the skins' aspect ratio (JUCE's generic editor would not).
        for (auto* editor : { a.get(), b.get() })
            EXPECT_NEAR ((double) editor->getWidth() / (double) editor->getHeight(), 2430.0 / 1733.0, 0.01);

        // Resized by the host, then a state set while it is open.
        a->setSize (1000, 713);
        pumpMessages (50);
        EXPECT_NEAR ((double) a->getWidth() / (double) a->getHeight(), 2430.0 / 1733.0, 0.01);
        juce::MemoryBlock state;
        second->getStateInformation (state);
        first->setStateInformation (state.getData(), (int) state.getSize());
        pumpMessages (50);

        first->editorBeingDeleted (a.get());
        a.reset();
        second->editorBeingDeleted (b.get());
        b.reset();
        pumpMessages (50);
    }

    playing = false;
    audio.join();
}
