/*
 * Holds the list that scene registrations fill before main runs, and the two steps that turn a
 * built component into a picture: render takes the snapshot and writePng stores it.
 */
#include "ScreenshotScenes.h"

#include <cstdlib>
#include <iostream>

namespace screenshots
{
void useScratchHome()
{
    static const juce::File home = [] {
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tonewick-screenshots-home");
        folder.deleteRecursively();
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        return folder;
    }();
    juce::ignoreUnused (home);
}

std::vector<Scene>& scenes()
{
    // A function-local static, built on first use, because registrations in other source files run
    // during static initialisation in no fixed order between files.
    static std::vector<Scene> list;
    return list;
}

SceneRegistration::SceneRegistration (juce::String path, std::function<std::unique_ptr<juce::Component>()> build)
{
    scenes().push_back ({ std::move (path), std::move (build) });
}

juce::Image render (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
    {
        std::cerr << "cannot create " << file.getParentDirectory().getFullPathName() << "\n";
        return false;
    }

    // FileOutputStream appends to an existing file, so an old picture must go first or the new
    // data would land after it.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    return true;
}
} // namespace screenshots
