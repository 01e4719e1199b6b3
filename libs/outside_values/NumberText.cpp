/*
 * Turns text or a juce::var into a number in two stages: a hand-written scan first decides whether
 * the whole trimmed text is a decimal number, then std::from_chars computes its value. The float,
 * integer and flag readers all go through readNumber and add their own range or word checks to its
 * result. An empty optional travels back through each of them unchanged, except in readFlag, which
 * goes on to try words.
 */
#include "outside_values/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kx::outside
{
namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

/** The text spells a decimal number, as a whole: sign, digits, fraction, exponent. */
bool spellsDecimalNumber (const std::string& s)
{
    size_t i = 0;
    // Advances the shared index past a run of digits and returns the length of the run, which may
    // be 0.
    const auto digitsFrom = [&s, &i]
    {
        const auto begin = i;
        while (i < s.size() && isDigit (s[i]))
            ++i;
        return i - begin;
    };

    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;

    auto mantissaDigits = digitsFrom();

    if (i < s.size() && s[i] == '.')
    {
        ++i;
        mantissaDigits += digitsFrom();
    }

    // Digits on either side of the point are enough: "5." and ".5" pass, while "." and "-" stop
    // here.
    if (mantissaDigits == 0)
        return false;

    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        if (digitsFrom() == 0)
            return false;
    }

    return i == s.size();
}
} // namespace

std::optional<double> readNumber (const juce::String& text)
{
    auto s = text.trim().toStdString();

    // Empty text has no digits and is refused here, so front() below has a character to read.
    if (! spellsDecimalNumber (s))
        return std::nullopt;

    // from_chars reads no leading '+' and ignores the locale, as a file's numbers must be read.
    if (s.front() == '+')
        s.erase (0, 1);

    double value = 0.0;
    const auto [end, error] = std::from_chars (s.data(), s.data() + s.size(), value);

    // Out of range is refused both ways: "1e400" is no number a writer of ours made; a number too
    // small for a double ("1e-400") reads as 0 as it would have been written.
    if (error == std::errc::result_out_of_range)
    {
        const auto exponent = s.find_first_of ("eE");
        if (exponent != std::string::npos && s.find ('-', exponent) != std::string::npos)
            return 0.0;
        return std::nullopt;
    }

    if (error != std::errc() || end != s.data() + s.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

namespace
{
std::optional<float> asFloat (std::optional<double> value)
{
    // Compared while still a double, because converting a value beyond float's range is undefined
    // behaviour.
    if (! value.has_value() || std::abs (*value) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return (float) *value;
}
} // namespace

std::optional<float> readFloat (const juce::String& text)
{
    return asFloat (readNumber (text));
}

std::optional<int> readInteger (const juce::String& text, int minimum, int maximum)
{
    const auto value = readNumber (text);

    // The bounds are tested before the cast, which would be undefined for a value outside int. A
    // double holds every 32-bit int exactly, so the comparisons do not round.
    if (! value.has_value() || *value != std::trunc (*value) || *value < (double) minimum || *value > (double) maximum)
        return std::nullopt;

    return (int) *value;
}

std::optional<bool> readFlag (const juce::String& text)
{
    // Numbers are tried first, so "0.0" is off and "-2" is on; only text that is no number reaches
    // the word lists.
    if (const auto value = readNumber (text))
        return *value != 0.0;

    const auto word = text.trim();

    for (const auto* on : { "true", "yes", "on" })
        if (word.equalsIgnoreCase (on))
            return true;

    for (const auto* off : { "false", "no", "off" })
        if (word.equalsIgnoreCase (off))
            return false;

    return std::nullopt;
}

std::optional<double> readNumber (const juce::var& value)
{
    if (value.isString())
        return readNumber (value.toString());

    if (value.isBool() || value.isInt() || value.isInt64() || value.isDouble())
    {
        const auto number = (double) value;
        return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
    }

    return std::nullopt;
}

std::optional<float> readFloat (const juce::var& value)
{
    return asFloat (readNumber (value));
}
} // namespace kx::outside
