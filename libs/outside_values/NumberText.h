#pragma once

#include <juce_core/juce_core.h>

#include <climits>
#include <optional>

/**
    Numbers read from text that came from outside the program: attributes of a host state or a
    preset, values of a settings file, properties of a module's saved tree.

    JUCE's readers take whatever digits lead the text and give 0 for anything else: "abc" and an
    empty value read as 0 (a knob at its minimum), "1e400" as 1 through getIntValue and as
    infinity through getDoubleValue, "99999999999" wraps around. Here a value is a number only
    when the whole text (blanks around it aside) is one, as our writers write numbers: an
    optional sign, digits with an optional fraction, an optional exponent. Anything else, and a
    number beyond what the type holds, is nothing: the caller keeps what it had.
*/
namespace kx::outside
{
/** A finite double, or nothing: "nan", "inf", "1e400", "", "abc", "12abc" and "0x10" are not numbers. */
std::optional<double> readNumber (const juce::String& text);

/** A number that a float holds (finite, at most FLT_MAX in size), as a float. */
std::optional<float> readFloat (const juce::String& text);

/** A whole number from minimum to maximum ("3", "3.0" and "3e0" alike); nothing for a fraction
    or a number outside the range. */
std::optional<int> readInteger (const juce::String& text, int minimum = INT_MIN, int maximum = INT_MAX);

/** A switch: a number (anything but 0 is on) or true/false, yes/no, on/off in any case. */
std::optional<bool> readFlag (const juce::String& text);

/** A value as juce::ValueTree and juce::XmlElement hand them over: text is read as above, numbers
    and booleans are taken as they are when finite; anything else is nothing. */
std::optional<double> readNumber (const juce::var& value);

/** The same, when a float holds it. */
std::optional<float> readFloat (const juce::var& value);
} // namespace kx::outside
