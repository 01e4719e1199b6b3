// Renders the registered scenes to PNG files, without a display:
//   tonewick-screenshots <output folder> [--scale <s>] [--only <text>]
// --only keeps the scenes whose path contains the text; --scale renders at a pixel density (default 1).
#include "ScreenshotScenes.h"
#include "resources/GemelResources.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The kit's fonts and images come from the product's resource table.
    installCompiledInResources (TonewickGemel::compiledInResourceTable());

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.isEmpty() || args[0].startsWith ("-"))
    {
        std::cerr << "usage: tonewick-screenshots <output folder> [--scale <s>] [--only <text>]\n";
        return 2;
    }

    const auto outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    float scale = 1.0f;
    juce::String only;

    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--scale" && i + 1 < args.size())
            scale = juce::jlimit (0.25f, 4.0f, args[++i].getFloatValue());
        else if (args[i] == "--only" && i + 1 < args.size())
            only = args[++i];
        else
        {
            std::cerr << "unknown option " << args[i] << "\n";
            return 2;
        }
    }

    int written = 0;

    for (const auto& scene : screenshots::scenes())
    {
        if (only.isNotEmpty() && ! scene.path.contains (only))
            continue;

        auto component = scene.build();
        const auto file = outputFolder.getChildFile (scene.path);

        if (! screenshots::writePng (screenshots::render (*component, scale), file))
            return 1;

        std::cout << file.getFullPathName() << " (" << component->getWidth() << "x" << component->getHeight() << ")\n";
        ++written;
    }

    if (written == 0)
    {
        std::cerr << "no scene matched\n";
        return 1;
    }

    return 0;
}
