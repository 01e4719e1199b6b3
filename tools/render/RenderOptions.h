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

/** The rates the plug-in is made and tested for: --rate, or the input's own rate without it. */
constexpr double lowestProcessingRate = 44100.0;
constexpr double highestProcessingRate = 192000.0;
/** The rates an input file may have when it is resampled to the processing rate. */
constexpr double lowestFileRate = 8000.0;
constexpr double highestFileRate = 768000.0;

bool isProcessingRate (double rate);
juce::String describeProcessingRates();

juce::File getDefaultPluginBundle();
juce::String getUsage();

/** The options, or a message that says what is wrong with the command line. */
std::variant<RenderOptions, juce::String> parseRenderOptions (const juce::StringArray& arguments);
} // namespace RenderTool
