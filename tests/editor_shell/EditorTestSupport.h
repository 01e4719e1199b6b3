#pragma once

#include "Tonewick_core/editor/TonewickEditorBase.h"
#include "family_base/FamilyTestProcessor.h"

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

/** Runs the message loop briefly so posted calls are delivered. */
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace EditorTest
