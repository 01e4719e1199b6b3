/*
 * Sets up three linear sliders over the module's tree, with a range and step of its own for each
 * row.
 */
#include "Tonewick_core/module_editors/VorlexProcessorEditor.h"

// The module's tree uses these same spellings; change one here alone and its slider edits a
// property the module does not write.
const juce::Identifier VorlexProcessorEditor::driveProperty ("vorlexDrive");
const juce::Identifier VorlexProcessorEditor::amountProperty ("vorlexAmount");
const juce::Identifier VorlexProcessorEditor::outBoostProperty ("vorlexOutBoost");

VorlexProcessorEditor::VorlexProcessorEditor (KorvaneProcessorModuleBase& moduleToEdit)
    : ModuleSliderEditor (moduleToEdit, { { { "Drive", driveProperty, { 0.0, 30.0, 0.01, 1.0 }, 20.0 },
                                            { "Amount", amountProperty, { 0.0, 1.0, 0.01, 1.0 }, 0.4 },
                                            { "Out Boost", outBoostProperty, { -6.0, 6.0, 0.1, 1.0 }, 0.0 } } })
{
}
