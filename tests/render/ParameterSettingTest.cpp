#include <gtest/gtest.h>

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
        addParameter (volume = new juce::AudioParameterFloat ({ "Input-Volume", 1 }, "Input Volume", { -24.0f, 12.0f, 0.1f }, 0.0f));
        addParameter (gate = new juce::AudioParameterBool ({ "Gate-Enable", 1 }, "Gate Enable", false));
    }

    juce::AudioParameterChoice* quality;
    juce::AudioParameterFloat* volume;
    juce::AudioParameterBool* gate;
};
} // namespace

TEST (ParameterSetting, FindsParametersByIdNameOrHyphenatedName)
{
    ParameterHolder holder;
    EXPECT_EQ (RenderTool::findParameter (holder, "DSP-Quality"), holder.quality);
    EXPECT_EQ (RenderTool::findParameter (holder, "DSP Quality"), holder.quality);
    EXPECT_EQ (RenderTool::findParameter (holder, "input-volume"), holder.volume);
    EXPECT_EQ (RenderTool::findParameter (holder, "Gate-Enable"), holder.gate);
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

        ASSERT_EQ (value.has_value(), c.expected.has_value()) << error;

        if (value.has_value())
            EXPECT_NEAR (*value, *c.expected, 1.0e-4f);
        else
            EXPECT_TRUE (error.startsWith ("Bad value") || error.startsWith ("No value")) << error;
    }
}
