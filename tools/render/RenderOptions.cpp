/*
 * Turns the command line into a RenderOptions value or a single error message, and holds the usage
 * text and the range check for processing rates. Parsing walks the arguments once, stops at the
 * first mistake, and checks the two file names only after the loop, since options and files may
 * come in any order. It reads no audio and loads no plug-in, so parameter names and values pass
 * through unchecked.
 */
#include "RenderOptions.h"

#include "outside_values/NumberText.h"

namespace RenderTool
{
namespace
{
// The --block message below spells this number out, so the two have to change together.
constexpr int maximumBlockSize = 65536;

} // namespace

bool isProcessingRate (double rate)
{
    // Both ends are included. A NaN fails both comparisons and is refused.
    return rate >= lowestProcessingRate && rate <= highestProcessingRate;
}

juce::String describeProcessingRates()
{
    return juce::String ((int) lowestProcessingRate) + " to " + juce::String ((int) highestProcessingRate) + " Hz";
}

juce::File getDefaultPluginBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Tonewick - Gemel.vst3");
}

juce::String getUsage()
{
    // The default bundle, the rate limits and the block size are plain text here and do not follow
    // the constants and defaults they describe.
    return "Usage: tonewick-render [options] <input audio file> <output.wav>\n"
           "  --plugin <bundle>         VST3 bundle to host (default ~/.vst3/Tonewick - Gemel.vst3)\n"
           "  --set \"<Parameter-ID>=<value>\"  set a host parameter before rendering (repeatable);\n"
           "                            the value is its display text (\"High\", \"-6\", \"<50\"), which\n"
           "                            may leave out the marks around the value (\"C\" for Pan's\n"
           "                            centre, shown \">C<\"), or, for a parameter with steps, the\n"
           "                            step index; a value it does not take lists the ones it does\n"
           "  --rate <Hz>               processing and output rate, 44100 to 192000 (default: the\n"
           "                            input's rate)\n"
           "  --block <samples>         block size handed to the plug-in (default 512)\n"
           "  --help                    this text\n";
}

std::variant<RenderOptions, juce::String> parseRenderOptions (const juce::StringArray& arguments)
{
    RenderOptions options;
    options.plugin = getDefaultPluginBundle();
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& arg = arguments[i];

        // Advances the loop's own index, so the value is not read again as an argument. Whatever
        // comes next is taken, even if it looks like an option: "--plugin --help" names a bundle
        // called "--help".
        const auto nextValue = [&] () -> std::optional<juce::String> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };

        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
        }
        else if (arg == "--plugin" || arg == "--set" || arg == "--rate" || arg == "--block")
        {
            const auto value = nextValue();

            if (! value.has_value())
                return "Missing value after " + arg;

            if (arg == "--plugin")
            {
                // An absolute path replaces the working directory; a relative one is resolved
                // against it.
                options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (*value);
            }
            else if (arg == "--set")
            {
                // Splits at the first "=", so a value may contain more of them: "Mix=a=b" gives
                // the id "Mix" and the value "a=b". An empty value passes here and is refused by
                // resolveParameterValue.
                const auto id = value->upToFirstOccurrenceOf ("=", false, false).trim();

                if (! value->contains ("=") || id.isEmpty())
                    return "Expected --set \"Parameter-ID=value\", got \"" + *value + "\"";

                // Repeated settings add up in order, while a repeated --plugin, --rate or --block
                // replaces the earlier one.
                options.settings.emplace_back (id, value->fromFirstOccurrenceOf ("=", false, false).trim());
            }
            else if (arg == "--rate")
            {
                const auto rate = kx::outside::readNumber (*value);

                if (! rate.has_value() || ! isProcessingRate (*rate))
                    return "Bad --rate \"" + *value + "\": expected a sample rate from " + describeProcessingRates()
                           + " (the rates the plug-in is made for)";

                options.sampleRate = *rate;
            }
            else
            {
                const auto blockSize = kx::outside::readInteger (*value, 1, maximumBlockSize);

                if (! blockSize.has_value())
                    return "Bad --block \"" + *value + "\": expected a whole number from 1 to 65536";

                options.blockSize = *blockSize;
            }
        }
        else if (arg.startsWith ("--"))
        {
            // Only a double hyphen marks an unknown option; "-x" is counted as a file name.
            return "Unknown option " + arg;
        }
        else
        {
            positional.add (arg);
        }
    }

    // Comes before the file count so that --help works alone. A mistake found in the loop has
    // already returned, with or without --help.
    if (options.showHelp)
        return options;

    if (positional.size() != 2)
        return juce::String ("Expected an input and an output file");

    options.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);

    // Compared once both are full paths, so "a.wav" and "./a.wav" count as the same file.
    if (options.input == options.output)
        return juce::String ("The output file must differ from the input file");

    return options;
}
} // namespace RenderTool
