/*
 * Binds two knobs to the wet and maximum-wet parameters and stacks them, one in each half of the
 * panel.
 */
#include "KX_dsp_modules/module_panels/SignalsmithReverbComponent.h"

#include "KX_dsp_modules/module_panels/PanelControls.h"

namespace kx
{
SignalsmithReverbComponent::SignalsmithReverbComponent (KorvaneProcessorModuleBase& moduleToEdit,
                                                        juce::AudioParameterFloat& wet, juce::AudioParameterFloat& maxWet)
    : ModulePanelBase (moduleToEdit)
{
    panel::addParameterKnob (*this, wetLabel, wetKnob, "Wet", wet, wetAttachment, lookAndFeel);
    panel::addParameterKnob (*this, maxWetLabel, maxWetKnob, "Max Wet", maxWet, maxWetAttachment, lookAndFeel);
    setSize (200, 400);
}

void SignalsmithReverbComponent::resized()
{
    // At 200 x 400 each half is 200 x 200 and its knob 100 x 110, which leaves 45 px above each
    // for the label.
    auto area = getLocalBounds();
    wetKnob.setBounds (panel::centredIn (area.removeFromTop (getHeight() / 2), getWidth() / 2, 110));
    maxWetKnob.setBounds (panel::centredIn (area, getWidth() / 2, 110));
}
} // namespace kx
