#pragma once

#include <juce_core/juce_core.h>

/** The text a value label shows for a value: value × multiplier rounded half away from zero to
    numDecimals decimals, in fixed notation. The rounding works on the value as it is written (its
    shortest decimal form), so 4.65 shows "4.7" and 1.005 "1.01" although neither is exact in
    binary. A rounded zero has no minus sign. With stripTrailingZero one final "0" is removed, but
    only where a decimal digit remains ("2.00" gives "2.0"; "2.0" and "10" stay as they are).
    A value that is not finite gives "-". */
juce::String formatValueLabelText (float value, float multiplier, int numDecimals, bool stripTrailingZero);
