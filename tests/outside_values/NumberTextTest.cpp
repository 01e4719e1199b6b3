/*
 * Pins down which text and juce::var values the readers accept as numbers, integers, floats and
 * flags. Refusal is an empty optional, so a refused value can't be mistaken for a real 0 or false.
 * The tests start with plain text, narrow to the smaller types and end with vars, where text is
 * parsed and a held number is taken directly.
 */
#include <gtest/gtest.h>

#include "outside_values/NumberText.h"

#include <cfloat>

// What JUCE's readers take for numbers and our writers never write: each is no number here.
TEST (NumberText, OnlyTextThatIsWhollyANumberIsOne)
{
    const struct
    {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        { "0", 0.0 },          { "-3", -3.0 },          { " 1.5 ", 1.5 },   { "+2", 2.0 },
        { "1e-05", 1.0e-5 },   { "-0.25E3", -250.0 },   { ".5", 0.5 },      { "5.", 5.0 },
        { "1e-400", 0.0 },     { "0.1", 0.1 },
        { "", std::nullopt },  { "  ", std::nullopt },  { "abc", std::nullopt }, { "12abc", std::nullopt },
        { "nan", std::nullopt }, { "NaN", std::nullopt }, { "inf", std::nullopt }, { "-inf", std::nullopt },
        { "1e400", std::nullopt }, { "-1e400", std::nullopt }, { "0x10", std::nullopt }, { "1,5", std::nullopt },
        { "e5", std::nullopt }, { "1e", std::nullopt },   { "--1", std::nullopt }, { ".", std::nullopt },
        { "1 2", std::nullopt },
    };

    // The comparison is exact, without a tolerance. The two ends of the range differ: "1e-400" is
    // too small for a double and reads as 0.0, while "1e400" is too large and is refused instead
    // of becoming infinity.
    for (const auto& c : cases)
        EXPECT_EQ (kx::outside::readNumber (juce::String (c.text)), c.number) << '"' << c.text << '"';
}

TEST (NumberText, IntegersFloatsAndFlagsHoldOnlyWhatTheirTypeHolds)
{
    EXPECT_EQ (kx::outside::readInteger ("42"), 42);
    // The value decides, not the spelling: "3.0" and "3e0" are whole and pass, while "2.5" is
    // refused, not rounded.
    EXPECT_EQ (kx::outside::readInteger ("3.0"), 3);
    EXPECT_EQ (kx::outside::readInteger ("3e0"), 3);
    EXPECT_EQ (kx::outside::readInteger ("-2147483648"), INT_MIN);
    EXPECT_EQ (kx::outside::readInteger ("2.5"), std::nullopt);
    EXPECT_EQ (kx::outside::readInteger ("99999999999"), std::nullopt);
    // One above INT_MAX, so it must be refused, not wrapped round to INT_MIN.
    EXPECT_EQ (kx::outside::readInteger ("2147483648"), std::nullopt);
    EXPECT_EQ (kx::outside::readInteger ("5", 0, 4), std::nullopt);
    EXPECT_EQ (kx::outside::readInteger ("abc"), std::nullopt);

    EXPECT_EQ (kx::outside::readFloat (juce::String ("1e38")), 1.0e38f);
    // Finite as a double but beyond FLT_MAX, about 3.4e38, so narrowing it must give nothing.
    EXPECT_EQ (kx::outside::readFloat (juce::String ("1e300")), std::nullopt);
    EXPECT_EQ (kx::outside::readFloat (juce::String ("-1e39")), std::nullopt);

    // Numbers count as on when they are not zero, so -1 and 0.5 are on; words match in either
    // case.
    for (const auto* on : { "1", "2", "-1", "0.5", "true", "TRUE", "yes", "on" })
        EXPECT_EQ (kx::outside::readFlag (on), true) << on;
    for (const auto* off : { "0", "0.0", "false", "No", "off" })
        EXPECT_EQ (kx::outside::readFlag (off), false) << off;
    for (const auto* neither : { "", "abc", "nan", "1e400", "t", "y" })
        EXPECT_EQ (kx::outside::readFlag (neither), std::nullopt) << neither;
}

TEST (NumberText, VarsAreReadAsTheirTextOrAsTheNumbersTheyHold)
{
    EXPECT_EQ (kx::outside::readNumber (juce::var ("2.5")), 2.5);
    EXPECT_EQ (kx::outside::readNumber (juce::var ("abc")), std::nullopt);
    EXPECT_EQ (kx::outside::readNumber (juce::var (7)), 7.0);
    EXPECT_EQ (kx::outside::readNumber (juce::var (true)), 1.0);
    // A var can hold a NaN without any text being parsed, so the stored number needs the same
    // check.
    EXPECT_EQ (kx::outside::readNumber (juce::var (std::numeric_limits<double>::quiet_NaN())), std::nullopt);
    EXPECT_EQ (kx::outside::readNumber (juce::var()), std::nullopt);
    EXPECT_EQ (kx::outside::readFloat (juce::var ("1e300")), std::nullopt);
    EXPECT_EQ (kx::outside::readFloat (juce::var (0.5)), 0.5f);

    // What JUCE writes for the numbers it stores is read back as the same number.
    for (const double value : { 0.1, -0.18, 1.0e-7, 123456.789, (double) FLT_MAX, 1.0 / 3.0 })
        EXPECT_EQ (kx::outside::readNumber (juce::var (value).toString()), juce::var (value).toString().getDoubleValue()) << value;
}
