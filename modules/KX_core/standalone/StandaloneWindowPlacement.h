#pragma once

// Where the standalone application's window comes back at the next start.
//
// The window reports the position of its inside corner, while a window manager places a new
// window's frame (title bar and borders) at the position it is asked for, as long as the frame
// is not drawn yet. The inside corner is stored with the frame's size, so the frame can be put
// where it was, and the whole window kept on a screen, before the window manager has drawn it.
// The inside size is stored too: a size the window manager gave the window, of any shape, comes
// back as it was, the editor centred in it.

#include <juce_gui_basics/juce_gui_basics.h>

#include "outside_values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace juce
{
namespace StandaloneWindowPlacement
{
/** The stored inside corner, frame and inside size (none when not stored). */
struct Stored
{
    Point<int> topLeft;
    BorderSize<int> frame;
    std::optional<Point<int>> size;
};

/** The area a window of outerSize should take so that it lies wholly on one of the displays'
    user areas: the display it overlaps most (the first display when it overlaps none), moved
    just enough to lie inside it, or to its top left corner when it is larger. */
inline Rectangle<int> keepOnDisplays (Rectangle<int> outer, const Array<Rectangle<int>>& userAreas)
{
    if (userAreas.isEmpty())
        return outer;

    auto best = userAreas.getFirst();
    auto bestOverlap = 0LL;

    for (const auto& area : userAreas)
    {
        const auto overlap = area.getIntersection (outer);
        const auto size = (long long) overlap.getWidth() * (long long) overlap.getHeight();

        if (size > bestOverlap)
        {
            best = area;
            bestOverlap = size;
        }
    }

    const auto x = jmax (best.getX(), jmin (outer.getX(), best.getRight() - outer.getWidth()));
    const auto y = jmax (best.getY(), jmin (outer.getY(), best.getBottom() - outer.getHeight()));
    return outer.withPosition (x, y);
}

/** The settings keys: the inside corner, the frame (top, left, bottom, right) and the inside size. */
inline const char* const xKey = "windowX";
inline const char* const yKey = "windowY";
inline const char* const frameKey = "windowFrame";
inline const char* const widthKey = "windowWidth";
inline const char* const heightKey = "windowHeight";
constexpr int unsetValue = -100;

/** No stored size is taken beyond this (a sensible window on any screen). */
constexpr int largestSize = 16384;

inline void store (PropertySet& settings, Point<int> topLeft, BorderSize<int> frame, Point<int> size)
{
    settings.setValue (xKey, topLeft.getX());
    settings.setValue (yKey, topLeft.getY());
    settings.setValue (widthKey, size.getX());
    settings.setValue (heightKey, size.getY());
    settings.setValue (frameKey, String (frame.getTop()) + " " + String (frame.getLeft()) + " " + String (frame.getBottom()) + " "
                                     + String (frame.getRight()));
}

/** The stored place; nothing when either coordinate is absent or the "unset" value. */
inline std::optional<Stored> read (const PropertySet& settings)
{
    // Whole numbers a screen could have: JUCE reads "abc" as 0 and wraps "99999999999" around.
    constexpr int farthest = 1 << 24;
    const auto x = kx::outside::readInteger (settings.getValue (xKey), -farthest, farthest);
    const auto y = kx::outside::readInteger (settings.getValue (yKey), -farthest, farthest);

    if (! x.has_value() || ! y.has_value() || *x == unsetValue || *y == unsetValue)
        return {};

    // Four sizes of a sensible frame, or none.
    const auto sizes = StringArray::fromTokens (settings.getValue (frameKey), " ", {});
    BorderSize<int> frame;

    if (sizes.size() == 4 && std::all_of (sizes.begin(), sizes.end(), [] (const String& size) {
            return size.containsOnly ("0123456789") && kx::outside::readInteger (size, 0, 200).has_value();
        }))
        frame = { sizes[0].getIntValue(), sizes[1].getIntValue(), sizes[2].getIntValue(), sizes[3].getIntValue() };

    // A size that is not a sensible size leaves the window at its own.
    const auto width = kx::outside::readInteger (settings.getValue (widthKey), 1, largestSize);
    const auto height = kx::outside::readInteger (settings.getValue (heightKey), 1, largestSize);
    std::optional<Point<int>> size;

    if (width.has_value() && height.has_value())
        size = Point<int> (*width, *height);

    return Stored { { *x, *y }, frame, size };
}

/** The size a window comes back at: the stored one within the window's limits and within the
    room the display leaves around the frame, else the window's present size. */
inline Point<int> sizeToRestore (const Stored& stored, Point<int> present, Point<int> minimum, Point<int> maximum,
                                 Rectangle<int> userArea, BorderSize<int> frame)
{
    if (! stored.size.has_value())
        return present;

    const auto fit = [] (int wanted, int lowest, int highest, int room) {
        return jmax (lowest, jmin (wanted, highest, room > 0 ? room : wanted));
    };

    return { fit (stored.size->getX(), minimum.getX(), maximum.getX(), userArea.getWidth() - frame.getLeftAndRight()),
             fit (stored.size->getY(), minimum.getY(), maximum.getY(), userArea.getHeight() - frame.getTopAndBottom()) };
}

/** What the editor allows: its size limits and, when it keeps a shape, its width over height. */
struct EditorLimits
{
    Point<int> minimum { 1, 1 };
    Point<int> maximum { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() };
    double widthOverHeight = 0.0;
};

/** The largest editor the limits allow within area, centred in it; at least the minimum size
    (which then overhangs the area). A shape is kept with the height in whole pixels below the
    exact one, as the editor itself rounds it. */
inline Rectangle<int> fitEditor (Rectangle<int> area, const EditorLimits& limits)
{
    auto width = jlimit (limits.minimum.x, jmax (limits.minimum.x, limits.maximum.x), area.getWidth());
    auto height = jlimit (limits.minimum.y, jmax (limits.minimum.y, limits.maximum.y), area.getHeight());

    if (limits.widthOverHeight > 0.0)
    {
        const auto heightOf = [&] (int w) { return (int) ((double) w / limits.widthOverHeight); };
        width = jmin (width, (int) std::ceil ((double) (height + 1) * limits.widthOverHeight));

        while (width > limits.minimum.x && heightOf (width) > height)
            --width;

        height = heightOf (width);
    }

    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height };
}

/** Where the feedback band and the editor go in the window's content area. */
struct BandAndEditor
{
    Rectangle<int> band, editorArea, editor;
};

/** The band (4 % of the editor's height, while shown) across the top of the content, the rest
    the editor's area, and the editor fitted and centred in it. The band's height follows the
    editor's, which follows the room the band leaves: a few rounds settle it. */
inline BandAndEditor layOutBandAndEditor (Rectangle<int> content, bool showBand, const EditorLimits& limits)
{
    auto bandHeight = 0;

    for (int round = 0; round < 4 && showBand; ++round)
        bandHeight = jmin (content.getHeight(), (int) (0.04f * (float) fitEditor (content.withTrimmedTop (bandHeight), limits).getHeight()));

    BandAndEditor layout;
    auto rest = content;
    layout.band = rest.removeFromTop (bandHeight);
    layout.editorArea = rest;
    layout.editor = fitEditor (rest, limits);
    return layout;
}
} // namespace StandaloneWindowPlacement
} // namespace juce
