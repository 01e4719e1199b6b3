#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Mouse events made up for driving a component directly, without a window or a real pointer. */
inline juce::MouseEvent syntheticMouseEvent (juce::Component& component, juce::ModifierKeys mods = {},
                                             juce::Point<float> position = { 1.0f, 1.0f },
                                             juce::Point<float> downPosition = { 1.0f, 1.0f },
                                             int clicks = 1, bool wasDragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, downPosition, now, clicks, wasDragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys altLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys ctrlLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };

/** The kit's reserved chord on this platform, with the left button. */
inline juce::ModifierKeys reservedChordLeftButton()
{
   #if JUCE_MAC
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier
                               | juce::ModifierKeys::commandModifier);
   #else
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier
                               | juce::ModifierKeys::altModifier);
   #endif
}

/** The colour of one pixel of a component rendered on its own. */
inline juce::Colour pixelOf (juce::Component& component, int x, int y)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    return image.getPixelAt (x, y);
}

/** Equal within a few steps per channel (edge pixels of scaled images are blended slightly). */
inline bool nearlyEqual (juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}
