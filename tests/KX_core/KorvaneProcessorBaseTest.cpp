/*
 * Runs the processor base through a minimal subclass and checks what it derives from the simulated
 * host, the wrapper type and the bus layout, along with its quality setting, logger, latency delay
 * and preset manager links. Tests that depend on the host install a scoped environment first and
 * build the processor inside it, so each case starts from a fresh object. JUCE's current logger is
 * process-wide, so tests that replace it put null back before they end.
 */
#include <gtest/gtest.h>

#include "KX_core/presets/StateAndPresetManager.h"
#include "KX_core/processor/KorvaneProcessorBase.h"
#include "common/ProcessorTestSupport.h"

using KorvaneDigital::HostEnvironment;
using Host = HostEnvironment::Host;
using Wrapper = juce::AudioProcessor::WrapperType;

namespace
{
/** The smallest processor on the core base: owns the parameter tree the base refers to. */
class CoreProcessor : public KorvaneProcessorBase
{
public:
    // The base is built before the member it is given, so its constructor may keep the reference
    // to the tree but must not use the tree yet. By the time makeLayout() runs, the base is
    // complete and can supply its parameters.
    CoreProcessor() : KorvaneProcessorBase (parameters), parameters (*this, nullptr, "PARAMETERS", makeLayout()) {}

    void pointAtQualityParameter()
    {
        // The base reads quality through this pointer, which stays null until a test calls this
        // method. The cast also gives null if the parameter is of another type.
        dspQualityParam = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (DspQualityParamId.getParamID()));
    }

    // The first number is the latency reported to the host, the second an offset taken off the
    // delay that is actually applied.
    std::pair<int, int> latency { 0, 0 };
    std::pair<int, int> calculateLatency() override { return latency; }

    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameters;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        auto params = getParameters();
        // Move iterators, because the layout takes over ownership of the parameters.
        return { std::make_move_iterator (params.begin()), std::make_move_iterator (params.end()) };
    }
};

using test_support::layoutOf;

struct CapturingLogger : juce::Logger
{
    juce::StringArray lines;
    void logMessage (const juce::String& message) override { lines.add (message); }
};
} // namespace

TEST (KorvaneProcessorBase, ChannelConfigurationByHostAndLayout)
{
    struct Case
    {
        const char* name;
        HostEnvironment environment;
        int inputs, outputs;
        int expected;
    };

    // Expected values are 0 for mono, 1 for stereo and 2 for mono to stereo. With two channels
    // each way the host or wrapper decides: Logic, Pro Tools, Cubase, Studio One and AAX give 1,
    // the others here 2. A single input overrides the host, so Logic with one in and two out still
    // gives 2, and one in, one out gives 0. No input at all counts as stereo.
    const Case cases[] = {
        { "Live, stereo in and out: mono input mode on", { Host::AbletonLive, Wrapper::wrapperType_VST3 }, 2, 2, 2 },
        { "unknown host, stereo in and out", { Host::Other, Wrapper::wrapperType_VST3 }, 2, 2, 2 },
        { "standalone, stereo in and out", { Host::Other, Wrapper::wrapperType_Standalone }, 2, 2, 2 },
        { "Logic, stereo in and out", { Host::Logic, Wrapper::wrapperType_AudioUnit }, 2, 2, 1 },
        { "Pro Tools, stereo in and out", { Host::ProTools, Wrapper::wrapperType_VST3 }, 2, 2, 1 },
        { "Cubase, stereo in and out", { Host::Cubase, Wrapper::wrapperType_VST3 }, 2, 2, 1 },
        { "Studio One, stereo in and out", { Host::StudioOne, Wrapper::wrapperType_VST3 }, 2, 2, 1 },
        { "AAX in any host, stereo in and out", { Host::Other, Wrapper::wrapperType_AAX }, 2, 2, 1 },
        { "Logic, mono in, stereo out", { Host::Logic, Wrapper::wrapperType_VST3 }, 1, 2, 2 },
        { "Live, mono in, mono out", { Host::AbletonLive, Wrapper::wrapperType_VST3 }, 1, 1, 0 },
        { "Cubase, mono in, mono out", { Host::Cubase, Wrapper::wrapperType_VST3 }, 1, 1, 0 },
        { "no input", { Host::AbletonLive, Wrapper::wrapperType_VST3 }, 0, 2, 1 },
        // Mono input mode with one output: the mono chain (mono to stereo's panner needs two outputs).
        { "Live, stereo in, mono out", { Host::AbletonLive, Wrapper::wrapperType_VST3 }, 2, 1, 0 },
        { "Logic, stereo in, mono out", { Host::Logic, Wrapper::wrapperType_VST3 }, 2, 1, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the processor, so the simulated host is in force for the processor's
        // whole life, construction and destruction included.
        const KorvaneDigital::ScopedHostEnvironment host (c.environment);
        CoreProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.inputs, c.outputs)));

        // The same number has to reach the getter, the GUI state and the atomic meant for the
        // audio side.
        EXPECT_EQ (processor.getChannelConfig(), c.expected);
        EXPECT_EQ ((int) processor.guiState["channelConfig"], c.expected);
        EXPECT_EQ (processor.channelConfigForAudio.load(), c.expected);
        EXPECT_EQ ((int) processor.guiState["numInputChannels"], c.inputs);
        EXPECT_EQ ((int) processor.guiState["numOutputChannels"], c.outputs);
    }
}

TEST (KorvaneProcessorBase, MonoInputModeSwitchesATwoChannelInputOnly)
{
    const KorvaneDigital::ScopedHostEnvironment host ({ Host::AbletonLive, Wrapper::wrapperType_VST3 });
    CoreProcessor processor;

    // Under Live the mode starts on, which gives mono to stereo for two inputs; switching it off
    // has to update the GUI state as well as the getter.
    processor.setMonoOn (false);
    EXPECT_EQ (processor.getChannelConfig(), KorvaneProcessorBase::Stereo);
    EXPECT_EQ ((int) processor.guiState["channelConfig"], KorvaneProcessorBase::Stereo);

    processor.guiState.removeProperty (KorvaneProcessorBase::monoInputModeId, nullptr);
    EXPECT_TRUE (processor.getIsMono()); // absent reads as on

    // With one input there is no second channel to use, so switching the mode off changes nothing.
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (1, 2)));
    processor.setMonoOn (false);
    EXPECT_EQ (processor.getChannelConfig(), KorvaneProcessorBase::MonoToStereo);
}

TEST (KorvaneProcessorBase, AcceptedBusLayouts)
{
    struct Case
    {
        Wrapper wrapper;
        int inputs, outputs;
        bool accepted;
    };

    // More than two channels on either side is refused. Stereo to mono depends on the wrapper:
    // VST3 accepts it, AAX does not.
    const Case cases[] = {
        { Wrapper::wrapperType_VST3, 2, 2, true },
        { Wrapper::wrapperType_VST3, 1, 2, true },
        { Wrapper::wrapperType_VST3, 2, 1, true },
        { Wrapper::wrapperType_AAX, 2, 1, false },
        { Wrapper::wrapperType_AAX, 1, 2, true },
        { Wrapper::wrapperType_VST3, 3, 2, false },
        { Wrapper::wrapperType_VST3, 2, 3, false },
        { Wrapper::wrapperType_VST3, 6, 6, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inputs) + " in, " + juce::String (c.outputs) + " out, wrapper " + juce::String ((int) c.wrapper));
        const KorvaneDigital::ScopedHostEnvironment host ({ Host::Other, c.wrapper });
        CoreProcessor processor;
        // This only asks about a layout and does not apply it, so refused layouts can be tested
        // too.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.inputs, c.outputs)), c.accepted);
    }
}

TEST (KorvaneProcessorBase, ChannelConfigDisplayStrings)
{
    EXPECT_EQ (KorvaneProcessorBase::getChannelConfigDisplayString (0), "Mono");
    EXPECT_EQ (KorvaneProcessorBase::getChannelConfigDisplayString (1), "Stereo");
    EXPECT_EQ (KorvaneProcessorBase::getChannelConfigDisplayString (2), "Mono to Stereo");
    // Values past either end of the known range, 3 and -1, get the fallback text instead of
    // indexing anything.
    EXPECT_EQ (KorvaneProcessorBase::getChannelConfigDisplayString (3), "Unknown");
    EXPECT_EQ (KorvaneProcessorBase::getChannelConfigDisplayString (-1), "Unknown");
}

TEST (KorvaneProcessorBase, DspQualityParameter)
{
    CoreProcessor processor;
    auto* param = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("DSP-Quality"));
    ASSERT_NE (param, nullptr);

    // JUCE uses the version hint to order Audio Unit parameters, so changing it can disturb hosts
    // that already know the plug-in.
    EXPECT_EQ (KorvaneProcessorBase::DspQualityParamId.getVersionHint(), 3);
    EXPECT_EQ (param->getName (100), "DSP Quality");
    EXPECT_EQ (param->choices, juce::StringArray ({ "Normal", "High" }));
    // The default is the second choice, "High". With two choices, index 1 and its normalised value
    // are both 1.0, which is what the float reads below expect.
    EXPECT_EQ (param->getIndex(), 1);
    EXPECT_FALSE (param->isAutomatable());
    EXPECT_EQ (processor.getParameterChoiceName ("DSP-Quality"), "High");
    EXPECT_FLOAT_EQ (processor.getParameterFloat ("DSP-Quality"), 1.0f);
    EXPECT_FLOAT_EQ (processor.getParameterBool ("DSP-Quality"), 1.0f);

    // Unknown identifiers read as nothing rather than crashing.
    EXPECT_FLOAT_EQ (processor.getParameterFloat ("No-Such-Parameter"), 0.0f);
    EXPECT_EQ (processor.getParameterChoiceName ("No-Such-Parameter"), "");

    // Before the derived layer points at the parameter, quality reads off and says why.
    CapturingLogger capture;
    juce::Logger::setCurrentLogger (&capture);
    // The getter and the setter each log one warning while the pointer is null, hence two equal
    // lines in the capture.
    EXPECT_FALSE (processor.getIsUltraQualityOn());
    processor.setUltraQualityOn (true);
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_EQ (capture.lines, juce::StringArray ({ "Warning: dspQualityParam is nullptr", "Warning: dspQualityParam is nullptr" }));

    // From here the same calls reach the real parameter: off selects "Normal", on selects "High".
    processor.pointAtQualityParameter();
    processor.setUltraQualityOn (false);
    EXPECT_FALSE (processor.getIsUltraQualityOn());
    EXPECT_EQ (processor.getParameterChoiceName ("DSP-Quality"), "Normal");
    processor.setUltraQualityOn (true);
    EXPECT_TRUE (processor.getIsUltraQualityOn());
}

TEST (KorvaneProcessorBase, ProcessorsShareOneSilentLoggerThatOutlivesAnyOfThemAndKeepAnotherLogger)
{
    // A host removes any instance at any time: while one lives, the logger is the shared silent
    // one (not an instance's, which would dangle or leave the others' lines to the host's error
    // stream), and with the last one it is taken out.
    auto& shared = kx::SharedSilentLogger::get();
    {
        // Held by pointer so that it can be destroyed while the later-built third is still alive;
        // plain locals would go in reverse order.
        auto first = std::make_unique<CoreProcessor>();
        EXPECT_EQ (juce::Logger::getCurrentLogger(), &shared);
        {
            CoreProcessor second;
            EXPECT_EQ (juce::Logger::getCurrentLogger(), &shared);
        }
        EXPECT_EQ (juce::Logger::getCurrentLogger(), &shared) << "the first instance's lines still go nowhere";

        CoreProcessor third;
        first.reset();
        EXPECT_EQ (juce::Logger::getCurrentLogger(), &shared) << "removing the first instance leaves the third's logger";
    }
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);

    // A logger installed by someone else is neither replaced nor taken out.
    CapturingLogger other;
    juce::Logger::setCurrentLogger (&other);
    {
        CoreProcessor fourth;
        EXPECT_EQ (juce::Logger::getCurrentLogger(), &other);
    }
    EXPECT_EQ (juce::Logger::getCurrentLogger(), &other);
    // JUCE keeps a bare pointer, so the logger is taken out before the local object it points to
    // goes away.
    juce::Logger::setCurrentLogger (nullptr);
}

TEST (KorvaneProcessorBase, LatencyDelayReportsLatencyAndDelaysByLatencyMinusOffset)
{
    CoreProcessor processor;
    processor.latency = { 8, 3 };
    // With { 8, 3 } the host is told 8 samples, but the signal is delayed by 8 - 3 = 5. The
    // impulse at sample 0 therefore lands at 5 and the one at sample 2 lands at 7, with silence in
    // samples 0 to 4.
    processor.prepareLatencyDelay (48000.0, 16);
    EXPECT_EQ (processor.getLatencySamples(), 8);

    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 2, -1.0f);
    processor.processWithLatencyDelay (juce::dsp::AudioBlock<float> (buffer));

    EXPECT_FLOAT_EQ (buffer.getSample (0, 5), 1.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 7), -1.0f);
    EXPECT_FLOAT_EQ (buffer.getMagnitude (0, 0, 5), 0.0f);

    processor.latency = { 4, 0 };
    // A changed latency is picked up without preparing again: { 4, 0 } gives a delay of 4 - 0 = 4
    // samples.
    processor.updateLatencyDelayIfNeeded();
    EXPECT_FLOAT_EQ (processor.latencyDelay.getDelay(), 4.0f);

    // A block wider than the delay line's two channels leaves the extra channels alone.
    juce::AudioBuffer<float> wide (3, 8);
    wide.clear();
    wide.setSample (2, 0, 0.5f);
    processor.processWithLatencyDelay (juce::dsp::AudioBlock<float> (wide));
    EXPECT_FLOAT_EQ (wide.getSample (2, 0), 0.5f);
}

namespace
{
struct RecordingPresetManager : StateAndPresetManager
{
    explicit RecordingPresetManager (KorvaneProcessorBase& p)
        : StateAndPresetManager (p, p.apvts, noNames, p.undoManager, p.guiState) {}

    bool loadBuiltInPreset (const juce::String&) override { return true; }

    // Static, so it already exists when the base constructor receives it; an ordinary member would
    // not have been built yet.
    static inline juce::StringArray noNames;
    int defaultPresetLoads = 0;
    int modifications = 0;
    void initDefaultPreset() override { ++defaultPresetLoads; }
    void modifiedCurrentPreset() override { ++modifications; }
    // True only when all four links are set, so one that the hook forgets fails the test.
    bool connected() const { return customIrBuffers && sectionStates && proToolsFirstLoadValue && currentlyChosenSection; }
};
} // namespace

TEST (KorvaneProcessorBase, PresetManagerHook)
{
    {
        const KorvaneDigital::ScopedHostEnvironment host ({ Host::Other, Wrapper::wrapperType_Standalone });
        CoreProcessor processor;
        // Declared after the processor, whose members it refers to, so it is destroyed first.
        RecordingPresetManager manager (processor);
        // Puts one undoable change into the history, so that the canUndo() check below proves the
        // hook empties it.
        processor.undoManager.beginNewTransaction();
        processor.guiState.setProperty ("x", 1, &processor.undoManager);

        processor.initializeStateAndPresetManager (&manager);
        EXPECT_TRUE (manager.isStandalone);
        EXPECT_TRUE (manager.connected());
        EXPECT_EQ (manager.defaultPresetLoads, 1);
        EXPECT_FALSE (processor.undoManager.canUndo());

        // The hook has installed these callbacks. Start raises the started flag while loaded stays
        // false; end then raises loaded.
        manager.onStateLoadingStart();
        EXPECT_TRUE (processor.presetStateLoadStarted.load());
        EXPECT_FALSE (processor.presetStateLoaded.load());
        manager.onStateLoadingEnd();
        EXPECT_TRUE (processor.presetStateLoaded.load());

        // Section 3 starts on, so one flip turns it off and counts as one modification of the
        // preset.
        processor.flipSectionState (3);
        EXPECT_FALSE (processor.sectionStates[3].load());
        EXPECT_EQ (manager.modifications, 1);
        processor.flipSectionState (5); // out of range: ignored
        EXPECT_EQ (manager.modifications, 1);
    }
    {
        const KorvaneDigital::ScopedHostEnvironment host ({ Host::ProTools, Wrapper::wrapperType_AAX });
        CoreProcessor processor;
        RecordingPresetManager manager (processor);
        // As a plug-in the hook loads no default preset, where the standalone case above loads it
        // exactly once.
        processor.initializeStateAndPresetManager (&manager);
        EXPECT_FALSE (manager.isStandalone);
        EXPECT_EQ (manager.defaultPresetLoads, 0);
    }
}
