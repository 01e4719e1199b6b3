// Preset loads as the bar runs them (a user preset file through the manager), the full state's
// round trip, and restoring an impulse-response slot from a state.
#include "KX_core/buffers/OpalineBuffer.h"
#include "KX_core/presets/StateAndPresetManagerWithExternalIR.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int numParameters = 40;

// Supplies the parameters, undo manager and GUI tree that the preset manager works on. Audio,
// editor and program methods are empty or return fixed values, as the benchmarks here never
// process a block.
class BenchProcessor : public juce::AudioProcessor
{
public:
    BenchProcessor() : parameters (*this, &undoManager, "PARAMETERS", layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        // Gives forty parameters with the IDs p0 to p39, each ranging from 0 to 10 with a default
        // of 5.
        for (int i = 0; i < numParameters; ++i)
            l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "p" + juce::String (i), 1 }, "P" + juce::String (i),
                                                                0.0f, 10.0f, 5.0f));
        return l;
    }

    const juce::String getName() const override { return "bench"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // The benchmarks call the manager's state methods directly, so these two can stay empty.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Must stay above parameters: members are built in declaration order and destroyed in reverse,
    // and the parameter tree keeps a pointer to this undo manager.
    juce::UndoManager undoManager;
    juce::ValueTree guiState { "GuiState" };
    juce::AudioProcessorValueTreeState parameters;
};

struct BenchManager : StateAndPresetManagerWithExternalIR
{
    BenchManager (BenchProcessor& p, ExternalIRProcessorManager& ir)
        : StateAndPresetManagerWithExternalIR (p, p.parameters, {}, p.undoManager, &ir, p.guiState) {}
    bool loadBuiltInPreset (const juce::String&) override { return true; }
};

/** Keeps the timing lines of the loads out of the output. */
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

// Redirects the process-wide logger and the static preset directory, so two fixtures must not be
// alive at the same time.
struct Fixture
{
    Fixture()
    {
        juce::Logger::setCurrentLogger (&quiet);
        folder = juce::File::createTempFile ("preset-bench");
        StateAndPresetManager::presetDirectory = folder.getChildFile ("My Presets");
        // Runs after the directory has been redirected, so the preset stored next lands in the
        // temporary folder. That preset is what BM_LoadUserPreset loads by name.
        manager.setupAllPresets();
        manager.storePreset ("Bench", false);
    }

    ~Fixture()
    {
        // The logger is held as a raw pointer, so it has to be cleared before the quiet member is
        // destroyed.
        juce::Logger::setCurrentLogger (nullptr);
        folder.deleteRecursively();
    }

    QuietLogger quiet;
    juce::File folder;
    BenchProcessor processor;
    ExternalIRProcessorManager ir;
    // Declared last because it takes references to processor and ir, which must outlive it.
    BenchManager manager { processor, ir };
};

void BM_LoadUserPreset (benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
        benchmark::DoNotOptimize (f.manager.loadExternalPreset ("Bench"));
}
BENCHMARK (BM_LoadUserPreset)->Unit (benchmark::kMicrosecond);

void BM_FullStateRoundTrip (benchmark::State& state)
{
    Fixture f;
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        f.manager.getStateInformation (block, true);
        // Saving and loading are timed together, and the block is new in each iteration, so its
        // allocation counts too.
        benchmark::DoNotOptimize (f.manager.setStateInformation (block.getData(), (int) block.getSize(), true, {}));
    }
}
BENCHMARK (BM_FullStateRoundTrip)->Unit (benchmark::kMicrosecond);

/** A one-second response at 48 kHz restored into a 96 kHz slot (resampled) or a 48 kHz one (copied). */
void BM_RestoreImpulseResponseSlot (benchmark::State& state)
{
    Fixture f;
    OpalineBuffer source, slot;
    source.buf.setSize (1, 48000);
    // A decaying sine: the envelope falls to about 0.37 at sample 4000 and to about 0.000006 by
    // the end.
    for (int i = 0; i < 48000; ++i)
        source.buf.setSample (0, i, std::exp (-i / 4000.0f) * std::sin ((float) i * 0.05f));

    f.ir.setAllIRData (0, 48000.0, "Bench", "/irs");
    auto xml = std::make_unique<juce::XmlElement> ("STATE");
    f.manager.saveIRToXmlWithIRManager (xml, &f.ir, 0, &source);
    // Set after the save so that it replaces any rate written there. The 48000 samples stay the
    // same in both runs; only this number differs.
    xml->setAttribute ("irSampleRateID0", (double) state.range (0));

    for (auto _ : state)
    {
        f.manager.loadIRFromXmlWithIRManager (xml, &f.ir, 0, &slot);
        benchmark::DoNotOptimize (slot.buf.getReadPointer (0));
    }
}
BENCHMARK (BM_RestoreImpulseResponseSlot)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
} // namespace
