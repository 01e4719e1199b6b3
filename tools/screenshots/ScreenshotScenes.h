#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace screenshots
{
/** One picture: a component built fresh for it, rendered at its own size to `path` (relative to
    the output folder, e.g. "kit/base-look-and-feel.png"). */
struct Scene
{
    juce::String path;
    std::function<std::unique_ptr<juce::Component>()> build;
};

/** Points HOME at a scratch folder (made afresh once per run), so the settings store and the
    default recording folder of a scene are never the user's. */
void useScratchHome();

/** Every scene, in registration order. */
std::vector<Scene>& scenes();

/** Registers a scene at static-initialisation time: `static SceneRegistration r { "a.png", [] { ... } };` */
struct SceneRegistration
{
    SceneRegistration (juce::String path, std::function<std::unique_ptr<juce::Component>()> build);
};

/** Renders a component (and its children) to an image, scaled (2 gives a high-density picture). */
juce::Image render (juce::Component& component, float scale);

/** Writes a PNG file, making its folder; false with a message on stderr when it fails. */
bool writePng (const juce::Image& image, const juce::File& file);
} // namespace screenshots
