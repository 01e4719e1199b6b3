#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace RenderTool
{
/** What the command line asks for. */
struct RenderOptions
{
    juce::File plugin;
    juce::File input;
    juce::File output;
    /** Parameter identifier (or name) and value text, in the order given. */
    std::vector<std::pair<juce::String, juce::String>> settings;
    /** Processing rate; the input's own rate when absent. */
    std::optional<double> sampleRate;
    int blockSize = 512;
    bool showHelp = false;
};

juce::File getDefaultPluginBundle();
juce::String getUsage();

/** The options, or a message that says what is wrong with the command line. */
std::variant<RenderOptions, juce::String> parseRenderOptions (const juce::StringArray& arguments);
} // namespace RenderTool
