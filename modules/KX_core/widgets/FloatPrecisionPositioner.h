#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Places a component by a float rectangle. The component gets the smallest integer bounds that
    contain the rectangle, and localFloatBounds keeps where inside those bounds the rectangle lies,
    so paint and layout code can draw at the exact sub-pixel place however the window is scaled.

    Mixed into the kit's widgets next to their JUCE component base; the combined class passes
    itself as the owner. Objects are destroyed through their component class. */
class FloatPrecisionPositioner
{
public:
    explicit FloatPrecisionPositioner (juce::Component& ownerToPosition) noexcept : owner (&ownerToPosition) {}

    /** Places the owner on (x, y, width, height) in its parent's coordinates: integer bounds from
        floor(x), floor(y), ceil(x + width), ceil(y + height); localFloatBounds becomes
        (x - floor(x), y - floor(y), width, height). Always ends with the owner's resized(), also when
        the integer bounds did not change. */
    virtual void setBoundsFloat (float x, float y, float width, float height);

    void setBoundsFloat (juce::Rectangle<float> bounds) { setBoundsFloat (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()); }

    /** The float rectangle in the owner's own coordinates; all zero until the first setBoundsFloat. */
    juce::Rectangle<float> localFloatBounds;

protected:
    ~FloatPrecisionPositioner() = default;

    juce::Component* owner = nullptr;
};

/** On macOS a press with Ctrl and Command held together belongs to the host (automation). Linux has
    no Command key (JUCE reports Ctrl for it), so the reserved chord here is Ctrl with Alt: a plain
    Ctrl-click keeps the meaning it has alone, and Alt alone stays free for pinning value labels. */
inline bool isHostReservedMouseChord (const juce::ModifierKeys& mods) noexcept
{
   #if JUCE_MAC
    return mods.isCtrlDown() && mods.isCommandDown();
   #else
    return mods.isCtrlDown() && mods.isAltDown();
   #endif
}
