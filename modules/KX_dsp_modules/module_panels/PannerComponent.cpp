/*
 * Binds one knob to the pan parameter it is given and keeps it centred.
 */
#include "KX_dsp_modules/module_panels/PannerComponent.h"

#include "KX_dsp_modules/module_panels/PanelControls.h"

namespace kx
{
PannerComponent::PannerComponent (KorvaneProcessorModuleBase& moduleToEdit, juce::AudioParameterFloat& pan)
    : ModulePanelBase (moduleToEdit)
{
    panel::addParameterKnob (*this, panLabel, panKnob, "Pan", pan, panAttachment, lookAndFeel);
    setSize (200, 200);
}

void PannerComponent::resized()
{
    // At 200 x 200 this leaves 45 px above the knob for its label.
    panKnob.setBounds (panel::centredIn (getLocalBounds(), getWidth() / 2, 110));
}
} // namespace kx
