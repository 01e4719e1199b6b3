#pragma once

#include "Tonewick_core/module_editors/ModuleSliderEditor.h"

/** Developer editor of the amplifier module: clipper input and output and the amplifier's output. */
class AmpProcessorEditor : public ModuleSliderEditor<3>
{
public:
    // The amplifier module's property names.
    static const juce::Identifier clipperInProperty, clipperOutProperty, ampOutProperty;

    explicit AmpProcessorEditor (KorvaneProcessorModuleBase& module);
};
