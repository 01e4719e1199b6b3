#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kx::panel
{
/** One knob bound to a property of a module's tree: its label, range and double-click value. */
struct TreeKnob
{
    const char* label;
    const juce::Identifier& property; // a reference: tables of knobs are built before the identifiers may be
    double start, end, step;
    double defaultValue;
    double skew = 1.0;
};

/** The skew that puts `centre` at the middle of a knob's travel over start ... end. */
double skewForCentre (double start, double end, double centre);

/** Rotary knob with an editable 50 x 20 text box below it. */
void styleKnob (juce::Slider& knob);

/** How a tree-bound control's label is set up: the doubler centres its labels and attaches them
    before binding; the equaliser keeps the default justification, attaches after binding and
    gives the label the panel's look-and-feel too. */
enum class LabelStyle { centredFirst, plainAfterBinding };

/** Adds, styles, ranges and binds a knob to `tree`; its component name is the property name. */
void addTreeKnob (juce::Component& panel, juce::Label& label, juce::Slider& knob, const TreeKnob& spec,
                  juce::ValueTree& tree, juce::LookAndFeel& lookAndFeel, LabelStyle style);

/** Adds a toggle (label on its left) whose state is the tree property; named after the property. */
void addTreeToggle (juce::Component& panel, juce::Label& label, juce::ToggleButton& toggle, const char* text,
                    const juce::Identifier& property, juce::ValueTree& tree, juce::Justification labelJustification);

/** Adds a knob bound to a host parameter through `attachment`, created first; named after its label. */
void addParameterKnob (juce::Component& panel, juce::Label& label, juce::Slider& knob, const char* text,
                       juce::RangedAudioParameter& parameter, std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                       juce::LookAndFeel& lookAndFeel);

/** A w x h rectangle centred in `cell` (it may overhang a smaller cell). */
inline juce::Rectangle<int> centredIn (juce::Rectangle<int> cell, int w, int h)
{
    return cell.withSizeKeepingCentre (w, h);
}

/** Detaches `lookAndFeel` from the panel and every child, before the look-and-feel goes away. */
void detachLookAndFeel (juce::Component& panel);
} // namespace kx::panel
