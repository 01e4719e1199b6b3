#pragma once

#include "Tonewick_core/module_editors/KorvaneProcessorModuleEditorBase.h"

/** Developer editor of the cabinet module: its output trim. */
class CabProcessorEditor : public KorvaneProcessorModuleEditorBase
{
public:
    explicit CabProcessorEditor (KorvaneProcessorModuleBase& module);
    ~CabProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getConvolutionOutSlider() noexcept { return convolutionOutSlider; }

private:
    juce::Label convolutionOutLabel;
    juce::Slider convolutionOutSlider;
    juce::LookAndFeel_V4 lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabProcessorEditor)
};
