/*
 * Sets up the labelled knobs and toggles of the developer panels and binds them either to a value
 * tree property or to a host parameter. The panel owns the controls, labels and attachments; these
 * functions only configure them and add them as children. Bounds are left to the panel's
 * resized().
 */
#include "KX_dsp_modules/module_panels/PanelControls.h"

#include <cmath>

namespace kx::panel
{
// JUCE maps a value to travel as ((value - start) / (end - start)) ^ skew; this solves for a
// travel of 0.5. The centre must lie strictly between start and end: at the end the divisor would
// be ln 1 = 0.
double skewForCentre (double start, double end, double centre)
{
    return std::log (0.5) / std::log ((centre - start) / (end - start));
}

void styleKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
}

void addTreeKnob (juce::Component& panel, juce::Label& label, juce::Slider& knob, const TreeKnob& spec,
                  juce::ValueTree& tree, juce::LookAndFeel& lookAndFeel, LabelStyle style)
{
    panel.addAndMakeVisible (label);
    panel.addAndMakeVisible (knob);
    knob.setName (spec.property.toString());
    label.setText (spec.label, juce::dontSendNotification);

    if (style == LabelStyle::centredFirst)
    {
        label.setJustificationType (juce::Justification::centred);
        label.attachToComponent (&knob, false);
    }

    styleKnob (knob);
    // The range must precede the binding: a slider clamps the value it receives and writes it
    // back, so under JUCE's default range of 0 to 10 a stored pan of -1 would become 0 in the
    // tree.
    knob.setNormalisableRange ({ spec.start, spec.end, spec.step, spec.skew });
    knob.setDoubleClickReturnValue (true, spec.defaultValue);
    knob.getValueObject().referTo (tree.getPropertyAsValue (spec.property, nullptr, false));
    knob.setLookAndFeel (&lookAndFeel);

    if (style == LabelStyle::plainAfterBinding)
    {
        label.attachToComponent (&knob, false);
        label.setLookAndFeel (&lookAndFeel);
    }
}

void addTreeToggle (juce::Component& panel, juce::Label& label, juce::ToggleButton& toggle, const char* text,
                    const juce::Identifier& property, juce::ValueTree& tree, juce::Justification labelJustification)
{
    panel.addAndMakeVisible (label);
    panel.addAndMakeVisible (toggle);
    toggle.setName (property.toString());
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (labelJustification);
    label.attachToComponent (&toggle, true);
    toggle.setClickingTogglesState (true);
    toggle.getToggleStateValue().referTo (tree.getPropertyAsValue (property, nullptr, false));
}

void addParameterKnob (juce::Component& panel, juce::Label& label, juce::Slider& knob, const char* text,
                       juce::RangedAudioParameter& parameter, std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                       juce::LookAndFeel& lookAndFeel)
{
    // Takes range, text conversion and double-click value from the parameter, so it comes before
    // the calls that override them. The panel must destroy it before the knob, hence declare it
    // after.
    attachment = std::make_unique<juce::SliderParameterAttachment> (parameter, knob, nullptr);
    panel.addAndMakeVisible (label);
    panel.addAndMakeVisible (knob);
    knob.setName (text);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.attachToComponent (&knob, false);
    styleKnob (knob);
    knob.setDoubleClickReturnValue (false, 0.0); // the attachment offers the parameter's default: not here
    knob.setLookAndFeel (&lookAndFeel);
}

// Reaches direct children only. When the base panel's destructor calls it, the derived panel's own
// controls are already gone.
void detachLookAndFeel (juce::Component& panel)
{
    panel.setLookAndFeel (nullptr);

    for (auto* child : panel.getChildren())
        child->setLookAndFeel (nullptr);
}
} // namespace kx::panel
