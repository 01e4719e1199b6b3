#pragma once

#include "common/LogCapture.h"
#include "kx_ui_loader/loader/ImageLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>

// Helpers the skin loader's tests share: an image loader over a map, solid frames that tell
// themselves apart by colour, synthetic mouse events, and the shared log collector.
namespace SkinTest
{
inline juce::Image solidImage (juce::Colour colour, int width = 8, int height = 8)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

inline juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat().writeImageToStream (image, stream);
    return stream.getMemoryBlock();
}

/** Serves the images and texts put into it; counts the lookups of texts. */
class MemoryImageLoader : public KorvaneDigital::UILoading::ImageLoader
{
public:
    juce::Image loadImageByFilename (const juce::String& fileName) const override
    {
        const auto found = images.find (fileName);
        return found != images.end() ? found->second : juce::Image();
    }

    juce::String getStringFromAsset (const juce::String& fileName) const override
    {
        ++textReads;
        const auto found = texts.find (fileName);
        return found != texts.end() ? found->second : juce::String();
    }

    /** A film strip prefix0.png, prefix1.png, ... of these colours. */
    MemoryImageLoader& addStrip (const juce::String& prefix, std::initializer_list<juce::Colour> colours)
    {
        int i = 0;
        for (auto colour : colours)
            images[prefix + juce::String (i++) + ".png"] = solidImage (colour);
        return *this;
    }

    std::map<juce::String, juce::Image> images;
    std::map<juce::String, juce::String> texts;
    mutable std::atomic<int> textReads { 0 };
};

/** The colour at the centre of what the component draws. */
inline juce::Colour centreColour (juce::Component& component)
{
    const auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), false);
    return snapshot.getPixelAt (snapshot.getWidth() / 2, snapshot.getHeight() / 2);
}

/** A mouse event on the component: pressed at `down`, now at `position`. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> down, juce::Point<float> position,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, down, now, 1, dragged };
}

using test_support::LogCapture;
} // namespace SkinTest
