#pragma once

#include "Tonewick_core/module_editors/ModuleSliderEditor.h"

/** Developer editor of the cabinet module: its output trim. */
class CabProcessorEditor : public ModuleSliderEditor<1>
{
public:
    explicit CabProcessorEditor (KorvaneProcessorModuleBase& module);
};
