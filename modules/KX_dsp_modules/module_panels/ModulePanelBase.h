#pragma once

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleEditorBase.h"
#include "KX_dsp_modules/module_panels/PanelControls.h"

namespace kx
{
/**
    What every developer panel shares: JUCE's plain look for its controls, painted on the look's
    window colour. The look lives in this base, so it outlives the panel's controls; the panel
    and any child left let go of it before it goes.
*/
class ModulePanelBase : public KorvaneProcessorModuleEditorBase
{
public:
    using KorvaneProcessorModuleEditorBase::KorvaneProcessorModuleEditorBase;
    ~ModulePanelBase() override { panel::detachLookAndFeel (*this); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    }

protected:
    juce::LookAndFeel_V4 lookAndFeel;
};
} // namespace kx
