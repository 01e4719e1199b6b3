#pragma once

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleEditorBase.h"
#include "KX_dsp_modules/module_panels/PanelModuleIdentifiers.h"

#include <memory>

namespace kx
{
/** Developer panel of the reverb: "Wet" and "Max Wet" knobs on two host parameters. 200 x 400. */
class SignalsmithReverbComponent : public KorvaneProcessorModuleEditorBase
{
public:
    SignalsmithReverbComponent (KorvaneProcessorModuleBase& module, juce::AudioParameterFloat& wet,
                                juce::AudioParameterFloat& maxWet);
    ~SignalsmithReverbComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label wetLabel, maxWetLabel;
    juce::Slider wetKnob, maxWetKnob;
    std::unique_ptr<juce::SliderParameterAttachment> wetAttachment, maxWetAttachment;
    juce::LookAndFeel_V4 lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalsmithReverbComponent)
};
} // namespace kx
