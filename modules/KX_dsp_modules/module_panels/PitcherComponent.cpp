/*
 * Puts two knobs and a choice box on the host parameters handed to the constructor. The
 * attachments carry changes both ways, so the panel keeps no values itself.
 */
#include "KX_dsp_modules/module_panels/PitcherComponent.h"

#include "KX_dsp_modules/module_panels/PanelControls.h"

namespace kx
{
PitcherComponent::PitcherComponent (KorvaneProcessorModuleBase& moduleToEdit, juce::AudioParameterFloat& pitch,
                                    juce::AudioParameterFloat& maxDelay, juce::AudioParameterChoice& windowFunction)
    : ModulePanelBase (moduleToEdit)
{
    panel::addParameterKnob (*this, pitchLabel, pitchKnob, "Pitch", pitch, pitchAttachment, lookAndFeel);
    panel::addParameterKnob (*this, maxDelayLabel, maxDelayKnob, "Max Delay (ms)", maxDelay, maxDelayAttachment, lookAndFeel);

    windowAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (windowFunction, windowBox, nullptr);
    addAndMakeVisible (windowLabel);
    addAndMakeVisible (windowBox);
    windowBox.setName ("Window Function");
    windowLabel.setText ("Window Function", juce::dontSendNotification);
    windowLabel.setJustificationType (juce::Justification::centred);
    windowLabel.attachToComponent (&windowBox, false);
    windowBox.addItemList (windowFunction.choices, 1);
    // The attachment was created while the box was still empty and had no item to select, so the
    // current choice is selected here, without notifying. Item ids start at 1 because 0 means no
    // selection: choice 0 is id 1.
    windowBox.setSelectedId (windowFunction.getIndex() + 1, juce::dontSendNotification);
    windowBox.setLookAndFeel (&lookAndFeel);

    setSize (200, 200);
}

void PitcherComponent::resized()
{
    // The cells fix only the centres: at 200 x 200 the 140 px wide box overhangs its 100 px cell
    // by 20 px on each side.
    auto area = getLocalBounds().withSizeKeepingCentre (getWidth() / 2, getHeight() / 2);
    windowBox.setBounds (panel::centredIn (area.removeFromBottom (120), 140, 40));
    pitchKnob.setBounds (panel::centredIn (area.removeFromLeft (100), 100, 100));
    maxDelayKnob.setBounds (panel::centredIn (area, 100, 100));
}
} // namespace kx
