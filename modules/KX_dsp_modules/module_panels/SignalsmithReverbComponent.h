#pragma once

#include "KX_dsp_modules/module_panels/ModulePanelBase.h"
#include "KX_dsp_modules/module_panels/PanelModuleIdentifiers.h"

#include <memory>

namespace kx
{
/** Developer panel of the reverb: "Wet" and "Max Wet" knobs on two host parameters. 200 x 400. */
class SignalsmithReverbComponent : public ModulePanelBase
{
public:
    SignalsmithReverbComponent (KorvaneProcessorModuleBase& module, juce::AudioParameterFloat& wet,
                                juce::AudioParameterFloat& maxWet);

    void resized() override;

private:
    juce::Label wetLabel, maxWetLabel;
    juce::Slider wetKnob, maxWetKnob;
    std::unique_ptr<juce::SliderParameterAttachment> wetAttachment, maxWetAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalsmithReverbComponent)
};
} // namespace kx
