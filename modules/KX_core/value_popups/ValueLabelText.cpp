/*
 * Turns a float into label text by rounding its shortest decimal digits as a string. The scaled
 * value is written out by std::to_chars, split at the point and cut to the wanted decimals; a
 * carry then runs through fraction and integer digits together before sign and point are put back.
 */
#include "KX_core/value_popups/ValueLabelText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
constexpr int maxDecimals = 9;

/** Adds one unit in the last place of a string of decimal digits; true when it carried out. */
bool incrementDigits (std::string& digits)
{
    for (auto i = digits.size(); i-- > 0;)
    {
        if (digits[i] != '9')
        {
            ++digits[i];
            return false;
        }

        digits[i] = '0';
    }

    return true;
}
} // namespace

juce::String formatValueLabelText (float value, float multiplier, int numDecimals, bool stripTrailingZero)
{
    const float x = value * multiplier;

    if (! std::isfinite (x))
        return "-";

    const int decimals = juce::jlimit (0, maxDecimals, numDecimals);

    // Shortest fixed-notation text that reads back as the same float: the value a person typed.
    char buffer[128];
    // The absolute value is written, so rounding up the digits moves away from zero for both
    // signs. Fixed notation of a float needs fewer than 50 characters, so the buffer cannot run
    // out.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), std::abs (x), std::chars_format::fixed);
    const std::string written (buffer, result.ptr);

    const auto point = written.find ('.');
    std::string integerDigits = written.substr (0, point);
    std::string fraction = point == std::string::npos ? std::string() : written.substr (point + 1);

    // Only the first dropped digit decides: 4.65 at one decimal has the fraction "65", whose '5'
    // rounds up.
    const bool roundUp = fraction.size() > (size_t) decimals && fraction[(size_t) decimals] >= '5';
    fraction.resize ((size_t) decimals, '0');

    if (roundUp)
    {
        // Joining the digits lets a carry cross the point: 9.96 at one decimal gives "99", then
        // "00" with a carry, then "100", split again into "10" and "0".
        std::string all = integerDigits + fraction;
        if (incrementDigits (all))
            all.insert (all.begin(), '1');

        integerDigits = all.substr (0, all.size() - fraction.size());
        fraction = all.substr (all.size() - fraction.size());
    }

    const bool isZero = integerDigits.find_first_not_of ('0') == std::string::npos
                     && fraction.find_first_not_of ('0') == std::string::npos;

    std::string text = (x < 0.0f && ! isZero) ? "-" : "";
    text += integerDigits;

    if (decimals > 0)
        text += "." + fraction;

    if (stripTrailingZero && decimals > 1 && text.back() == '0')
        text.pop_back();

    return juce::String (text);
}
