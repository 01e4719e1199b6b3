#pragma once

#include "KX_dsp_modules/module_panels/ModulePanelBase.h"
#include "KX_dsp_modules/module_panels/PanelModuleIdentifiers.h"

#include <memory>

namespace kx
{
/** Developer panel of the pitch shifter: "Pitch" and "Max Delay (ms)" knobs and the
    "Window Function" box, each on a host parameter. 200 x 200. */
class PitcherComponent : public ModulePanelBase
{
public:
    PitcherComponent (KorvaneProcessorModuleBase& module, juce::AudioParameterFloat& pitch,
                      juce::AudioParameterFloat& maxDelay, juce::AudioParameterChoice& windowFunction);

    void resized() override;

private:
    juce::Label pitchLabel, maxDelayLabel, windowLabel;
    juce::Slider pitchKnob, maxDelayKnob;
    juce::ComboBox windowBox;
    std::unique_ptr<juce::SliderParameterAttachment> pitchAttachment, maxDelayAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> windowAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitcherComponent)
};
} // namespace kx
