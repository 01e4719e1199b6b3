#pragma once

#include "Tonewick_core/cabinet/CabConfig.h"

/** This edition's cabinets, in the order of the cabinet choice: the matched cabinet (index 0),
    the alternative cabinet (index 3) and the big cabinet (index 4), all compiled in. */
struct GemelCabConfig : CabConfig
{
    GemelCabConfig();
};
