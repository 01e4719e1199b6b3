/*
 * Gives the cabinet editor one linear slider, -12 to 12 in steps of 0.1, bound to the property
 * name CabProcessor itself declares.
 */
#include "Tonewick_core/module_editors/CabProcessorEditor.h"

#include "Tonewick_core/cabinet/CabProcessor.h"

CabProcessorEditor::CabProcessorEditor (KorvaneProcessorModuleBase& moduleToEdit)
    : ModuleSliderEditor (moduleToEdit,
                          { { { "Convolution Out", CabProcessor::convolutionOutId, { -12.0, 12.0, 0.1, 1.0 },
                                (double) CabProcessor::defaultTrimDB } } })
{
}
