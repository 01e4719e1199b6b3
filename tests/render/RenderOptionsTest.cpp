/*
 * Checks how a list of command-line arguments becomes either a RenderOptions or an error text, the
 * two alternatives of the variant that parseRenderOptions returns. Each test builds its arguments
 * with args() and asks which alternative came back before reading it, because std::get throws on
 * the wrong one. Nothing is rendered here.
 */
#include <gtest/gtest.h>

#include "RenderOptions.h"

using RenderTool::parseRenderOptions;
using RenderTool::RenderOptions;

namespace
{
juce::StringArray args (const std::vector<const char*>& list)
{
    juce::StringArray result;
    for (auto* a : list)
        result.add (a);
    return result;
}
} // namespace

TEST (RenderOptions, ReadsEveryOption)
{
    // The first setting has spaces around its "=" and the second has none; the name and value must
    // come out trimmed.
    const auto parsed = parseRenderOptions (args ({ "--plugin", "/tmp/x.vst3", "--set", "DSP-Quality = High", "--set", "Input-Volume=-6",
                                                    "--rate", "96000", "--block", "64", "in.wav", "out.wav" }));
    // The streamed std::get runs only when the assertion fails, which is just when the variant
    // holds the error text.
    ASSERT_TRUE (std::holds_alternative<RenderOptions> (parsed)) << std::get<juce::String> (parsed);
    const auto& options = std::get<RenderOptions> (parsed);

    EXPECT_EQ (options.plugin.getFullPathName(), "/tmp/x.vst3");
    // Asserted, not expected, because the lines below index into the list.
    ASSERT_EQ (options.settings.size(), 2u);
    EXPECT_EQ (options.settings[0], std::make_pair (juce::String ("DSP-Quality"), juce::String ("High")));
    // Still text at this stage: what "-6" means depends on the parameter it is meant for.
    EXPECT_EQ (options.settings[1].second, "-6");
    EXPECT_EQ (options.sampleRate, 96000.0);
    EXPECT_EQ (options.blockSize, 64);
    EXPECT_EQ (options.input.getFileName(), "in.wav");
    EXPECT_EQ (options.output.getFileName(), "out.wav");
}

TEST (RenderOptions, DefaultsToTheInstalledBundleTheInputsRateAndBlocksOf512)
{
    const auto parsed = parseRenderOptions (args ({ "in.wav", "out.wav" }));
    ASSERT_TRUE (std::holds_alternative<RenderOptions> (parsed));
    const auto& options = std::get<RenderOptions> (parsed);

    EXPECT_EQ (options.plugin, RenderTool::getDefaultPluginBundle());
    // An empty rate stands for the input's own rate, which is not known while parsing.
    EXPECT_FALSE (options.sampleRate.has_value());
    EXPECT_EQ (options.blockSize, 512);
    // Help is accepted without the two file names that are otherwise required.
    EXPECT_TRUE (std::get<RenderOptions> (parseRenderOptions (args ({ "--help" }))).showHelp);
}

TEST (RenderOptions, RejectsBadCommandLines)
{
    // Each message is a fragment that the error must contain. "64abc" and "48000abc" begin with a
    // valid number, so a parser that stops at the first wrong character would accept them.
    // 99999999999 does not fit a 32-bit int, whose largest value is 2147483647. 22050 and 384000
    // are well-formed numbers, refused for their size alone.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        { { "in.wav" }, "Expected an input and an output file" },
        { { "a.wav", "b.wav", "c.wav" }, "Expected an input and an output file" },
        { { "same.wav", "same.wav" }, "must differ" },
        { { "in.wav", "out.wav", "--rate" }, "Missing value after --rate" },
        { { "--rate", "fast", "in.wav", "out.wav" }, "Bad --rate" },
        { { "--rate", "100", "in.wav", "out.wav" }, "Bad --rate" },
        { { "--rate", "1e9", "in.wav", "out.wav" }, "Bad --rate" },
        { { "--rate", "22050", "in.wav", "out.wav" }, "Bad --rate" },
        { { "--rate", "384000", "in.wav", "out.wav" }, "Bad --rate" },
        { { "--block", "0", "in.wav", "out.wav" }, "Bad --block" },
        { { "--block", "12.5", "in.wav", "out.wav" }, "Bad --block" },
        { { "--block", "99999999999", "in.wav", "out.wav" }, "Bad --block" },
        { { "--block", "64abc", "in.wav", "out.wav" }, "Bad --block" },
        { { "--block", "-64", "in.wav", "out.wav" }, "Bad --block" },
        { { "--rate", "nan", "in.wav", "out.wav" }, "Bad --rate" },
        { { "--rate", "1e400", "in.wav", "out.wav" }, "Bad --rate" },
        { { "--rate", "48000abc", "in.wav", "out.wav" }, "Bad --rate" },
        { { "--set", "DSP-Quality", "in.wav", "out.wav" }, "Expected --set" },
        { { "--set", "=High", "in.wav", "out.wav" }, "Expected --set" },
        { { "--loud", "in.wav", "out.wav" }, "Unknown option --loud" },
    };

    for (const auto& [arguments, message] : cases)
    {
        const auto parsed = parseRenderOptions (args (arguments));
        SCOPED_TRACE (args (arguments).joinIntoString (" "));
        // A command line accepted by mistake ends the test here, with the trace above showing
        // which one it was.
        ASSERT_TRUE (std::holds_alternative<juce::String> (parsed));
        EXPECT_TRUE (std::get<juce::String> (parsed).contains (message)) << std::get<juce::String> (parsed);
    }
}
