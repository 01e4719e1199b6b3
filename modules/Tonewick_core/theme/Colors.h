#pragma once

#include "KX_core/theme/ColourTable.h"

/** The product family's colour scheme (84 entries). The look-and-feels and widgets of the family
    kit name their colours by entry number; TonewickColors is the scheme this product holds. */
struct Colors : ColourTable<84>
{
    Colors();
};

/** This product's colour scheme: the family's with a warmer panel (entry 4) and three greys of
    its own (entries 15, 17 and 77). */
struct TonewickColors : Colors
{
    TonewickColors();
};
