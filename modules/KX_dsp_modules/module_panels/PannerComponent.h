#pragma once

#include "KX_dsp_modules/module_panels/ModulePanelBase.h"

#include <memory>

namespace kx
{
/** Developer panel of the panner: one "Pan" knob on the module's pan parameter. 200 x 200. */
class PannerComponent : public ModulePanelBase
{
public:
    PannerComponent (KorvaneProcessorModuleBase& module, juce::AudioParameterFloat& pan);

    void resized() override;

private:
    juce::Label panLabel;
    juce::Slider panKnob;
    std::unique_ptr<juce::SliderParameterAttachment> panAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PannerComponent)
};
} // namespace kx
