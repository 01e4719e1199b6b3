/*
 * Checks the two steps that turn a typed "name=value" setting into a parameter change:
 * RenderTool::findParameter picks the parameter, and RenderTool::resolveParameterValue turns the
 * text into a normalised value from 0 to 1, or into an error text. Each test builds its own
 * ParameterHolder and works on the parameters it owns. The value tests are tables in which an
 * empty optional stands for a refusal.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/panner/PannerProcessor.h"
#include "ParameterSetting.h"
#include "common/TestProcessorBase.h"

namespace
{
/** A processor with one parameter of each kind the plug-in uses. */
struct ParameterHolder : test_support::TestProcessorBase
{
    ParameterHolder() : TestProcessorBase (juce::String())
    {
        addParameter (quality = new juce::AudioParameterChoice ({ "DSP-Quality", 3 }, "DSP Quality", { "Normal", "High" }, 1));
        // The range spans 36 dB, so -6 normalises to (-6 + 24) / 36 = 0.5.
        addParameter (volume = new juce::AudioParameterFloat ({ "Input-Volume", 1 }, "Input Volume", { -24.0f, 12.0f, 0.1f }, 0.0f));
        addParameter (gate = new juce::AudioParameterBool ({ "Gate-Enable", 1 }, "Gate Enable", false));
        // The processor deletes the parameters added to it, so release() must take this one out of
        // its smart pointer; otherwise it would be deleted twice.
        addParameter (pan = std::move (kx::PannerProcessor::getParameters().front()).release());
    }

    // Plain pointers into parameters the processor owns: valid only as long as the holder lives.
    juce::AudioParameterChoice* quality;
    juce::AudioParameterFloat* volume;
    juce::AudioParameterBool* gate;
    juce::AudioProcessorParameter* pan; // shows "<50", ">C<", "50>"
};
} // namespace

TEST (ParameterSetting, FindsParametersByIdNameOrHyphenatedName)
{
    ParameterHolder holder;
    EXPECT_EQ (RenderTool::findParameter (holder, "DSP-Quality"), holder.quality);
    EXPECT_EQ (RenderTool::findParameter (holder, "DSP Quality"), holder.quality);
    // Differs from the ID in case only, so the lookup has to ignore case.
    EXPECT_EQ (RenderTool::findParameter (holder, "input-volume"), holder.volume);
    EXPECT_EQ (RenderTool::findParameter (holder, "Gate-Enable"), holder.gate);
    // The start of a name is not a match, even when just one parameter begins with it.
    EXPECT_EQ (RenderTool::findParameter (holder, "Gate"), nullptr);
    EXPECT_EQ (RenderTool::findParameter (holder, ""), nullptr);
}

TEST (ParameterSetting, ResolvesValueTexts)
{
    ParameterHolder holder;

    struct Case
    {
        juce::AudioProcessorParameter* parameter;
        const char* text;
        std::optional<float> expected;
    };

    // A choice is accepted by name or by index, so "2" is refused because the last index is 1.
    // Numbers outside the volume's range are refused, not clamped. "1e400" is too large even for a
    // double, and "nan" compares false with both limits, so a plain "below or above" check would
    // let it through.
    const Case cases[] = {
        { holder.quality, "High", 1.0f },
        { holder.quality, "normal", 0.0f },
        { holder.quality, "0", 0.0f },
        { holder.quality, "1", 1.0f },
        { holder.quality, "2", std::nullopt },
        { holder.quality, "Ultra", std::nullopt },
        { holder.quality, "", std::nullopt },
        { holder.volume, "-6", holder.volume->convertTo0to1 (-6.0f) },
        { holder.volume, "12", 1.0f },
        { holder.volume, "-24.0", 0.0f },
        { holder.volume, "100", std::nullopt },
        { holder.volume, "-30", std::nullopt },
        { holder.volume, "loud", std::nullopt },
        { holder.volume, "1e400", std::nullopt },
        { holder.volume, "-1e400", std::nullopt },
        { holder.volume, "1e30", std::nullopt },
        { holder.volume, "nan", std::nullopt },
        { holder.gate, "On", 1.0f },
        { holder.gate, "1", 1.0f },
        { holder.gate, "0", 0.0f },
        { holder.gate, "maybe", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter->getName (100) + " = \"" + c.text + "\"");
        juce::String error;
        const auto value = RenderTool::resolveParameterValue (*c.parameter, c.text, error);

        // Must stop the test on a mismatch, since the branch below dereferences both optionals.
        ASSERT_EQ (value.has_value(), c.expected.has_value()) << error;

        if (value.has_value())
            EXPECT_NEAR (*value, *c.expected, 1.0e-4f);
        else
            EXPECT_TRUE (error.startsWith ("Bad value") || error.startsWith ("No value")) << error;
    }
}

// The pan shows its centre as ">C<" and its sides as "<50" and "50>": what it shows is accepted
// with or without those marks, and a refusal shows the range and the default as the plug-in
// writes them, so that a user finds how to write the centre.
TEST (ParameterSetting, APanIsSetAsItIsShownWithOrWithoutItsMarksAndARefusalShowsHowTheCentreIsWritten)
{
    ParameterHolder holder;
    const auto& pan = *holder.pan;

    // The left side lies above the centre: "<50" is 0.5 + 50 / 200 = 0.75 and "50>" is 0.5 - 50 /
    // 200 = 0.25. "<101" is one step past the end.
    const struct { const char* text; std::optional<float> expected; } cases[] = {
        { ">C<", 0.5f }, { "C", 0.5f }, { "c", 0.5f }, { "<50", 0.75f }, { "50>", 0.25f }, { "<100", 1.0f }, { "100>", 0.0f },
        { "centre", std::nullopt }, { "<101", std::nullopt }, { "", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        juce::String error;
        const auto value = RenderTool::resolveParameterValue (pan, c.text, error);
        ASSERT_EQ (value.has_value(), c.expected.has_value()) << error;
        if (value.has_value())
            EXPECT_NEAR (*value, *c.expected, 1.0e-4f);
    }

    juce::String error;
    ASSERT_FALSE (RenderTool::resolveParameterValue (pan, "middle", error).has_value());
    // The range is given from normalised 0 to 1, which is why "100>" comes first. The whole
    // message is compared, so a change to its wording must be made here too.
    EXPECT_EQ (error, "Bad value \"middle\" for \"Pan\": expected a value from \"100>\" to \"<100\" as the plug-in shows it "
                      "(the default is \">C<\", which may also be written \"C\")");
}
