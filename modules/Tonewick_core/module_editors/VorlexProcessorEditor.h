#pragma once

#include "Tonewick_core/module_editors/ModuleSliderEditor.h"

/** Developer editor of the Vorlex speaker-dynamics drive: drive, amount and output boost. */
class VorlexProcessorEditor : public ModuleSliderEditor<3>
{
public:
    // The Vorlex module's property names.
    static const juce::Identifier driveProperty, amountProperty, outBoostProperty;

    explicit VorlexProcessorEditor (KorvaneProcessorModuleBase& module);
};
