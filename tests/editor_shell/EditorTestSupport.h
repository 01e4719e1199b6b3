#pragma once

#include "Tonewick_core/editor/TonewickEditorBase.h"
#include "family_base/FamilyTestProcessor.h"
#include "settings/SettingsTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace EditorTest
{
/** The family base with a test's own editor in place of the product's. */
class Processor : public FamilyTest::Processor
{
public:
    Processor() { guiState.setProperty (numOutputChannelsId, 2, nullptr); }
};

using FamilyEditor = TonewickEditorBase<TonewickComponentNames, TonewickColors>;

inline FamilyEditor::Config productLikeConfig()
{
    FamilyEditor::Config config;
    config.hasPowerLed = false;
    config.numberOfCabs = 3;
    return config;
}

/** A family editor as the product editor will stand on it. */
class Editor : public FamilyEditor
{
public:
    explicit Editor (TonewickProcessorBase& p, Config c = productLikeConfig()) : FamilyEditor (p, c) {}

    int settingsRefreshes = 0;
    void refreshCurrentSettingsPage() override { ++settingsRefreshes; }
};

/** A temporary folder of tiny WAV files. */
struct WavFolder
{
    explicit WavFolder (std::initializer_list<const char*> names)
    {
        folder.deleteRecursively();
        folder.createDirectory();
        for (auto* name : names)
            write (folder.getChildFile (name));
    }
    ~WavFolder() { folder.deleteRecursively(); }

    static void write (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 64);
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        writer->writeFromAudioSampleBuffer (buffer, 0, 64);
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("editor-shell-irs-" + juce::Uuid().toString());
};

/** Runs the message loop briefly so posted calls are delivered. */
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace EditorTest
