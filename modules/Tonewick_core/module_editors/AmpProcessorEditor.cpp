/*
 * Binds three linear sliders, each running from -6 to 6, to properties of the edited module's
 * tree; the base class builds and lays out the rows.
 */
#include "Tonewick_core/module_editors/AmpProcessorEditor.h"

// These must be spelled like the keys the module writes, or a slider would bind to a separate
// property.
const juce::Identifier AmpProcessorEditor::clipperInProperty ("ampClipperIn");
const juce::Identifier AmpProcessorEditor::clipperOutProperty ("ampClipperOut");
const juce::Identifier AmpProcessorEditor::ampOutProperty ("ampDspOut");

namespace
{
// The step is single-precision 0.1 widened to double, as the amplifier's own controls use.
const juce::NormalisableRange<double> trimRange { -6.0, 6.0, (double) 0.1f, 1.0 };
} // namespace

AmpProcessorEditor::AmpProcessorEditor (KorvaneProcessorModuleBase& moduleToEdit)
    : ModuleSliderEditor (moduleToEdit, { { { "Clipper Input", clipperInProperty, trimRange, 0.0 },
                                            { "Clipper Output", clipperOutProperty, trimRange, 0.0 },
                                            { "Amp Output", ampOutProperty, trimRange, 0.0 } } })
{
}
