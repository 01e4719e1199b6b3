/*
 * Draws three rotary knob styles through one routine, drawKnob. The constructors copy table
 * colours into JUCE's slider colour ids, and drawKnob reads them back through the slider, so a
 * colour set on a single slider takes precedence. Each drawRotarySlider only works out the radius
 * and picks an arc kind and a dot placement. The radius leaves 5 pixels at the edge for the ring
 * and the arc, which lie outside it.
 */
#include "Tonewick_core/look_and_feel/KnobLookAndFeels.h"

#include <cmath>

namespace
{
// Chooses the arc's two ends and whether it is left out when it would have no length.
enum class ArcKind
{
    fromStart,
    toMiddle,
    fromStartAlways
};

// Chooses how far from the centre the dot sits; its size is a quarter of the radius either way.
enum class DotPlacement
{
    fixedInset,
    growingWithSize
};

// Values are copied, so the colour table need not outlive the constructor. forceOpaque discards an
// entry's transparency; otherwise its own alpha is kept.
void setKnobColours (juce::LookAndFeel& lookAndFeel, const Colors& colours, bool forceOpaque)
{
    auto c = [&] (int entry) { return forceOpaque ? colours[entry].withAlpha (1.0f) : colours[entry]; };
    lookAndFeel.setColour (juce::Slider::thumbColourId, c (20));
    lookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, c (19));
    lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, c (20));
}

void drawKnob (juce::Graphics& g, float radius, int x, int y, int width, int height, float position,
               float startAngle, float endAngle, juce::Slider& slider, ArcKind arc, DotPlacement placement)
{
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto ringRadius = radius + 1.5f;
    const auto angle = startAngle + position * (endAngle - startAngle);

    const auto outline = slider.findColour (juce::Slider::rotarySliderOutlineColourId);
    g.setColour (outline);
    g.drawEllipse (cx - ringRadius, cy - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius, 1.2f);

    // Dot and arc share this colour, so both light up together while the ring keeps the outline
    // colour.
    const auto accent = slider.isMouseOverOrDragging() ? slider.findColour (juce::Slider::thumbColourId) : outline;
    g.setColour (accent);

    const auto dotRadius = 0.25f * radius;
    // With radius 20 the ring is 21.5: the fixed inset puts the dot at 14.5, the growing one at
    // 0.5 * 21.5 = 10.75. The growing factor stays 0.5 below radius 20 and stops at 0.9 from
    // radius 60.
    const auto distance = placement == DotPlacement::fixedInset
                              ? ringRadius - 0.35f * radius
                              : juce::jlimit (0.5f, 0.9f, 0.5f + (radius - 20.0f) * 0.01f) * ringRadius;
    // JUCE measures rotary angles clockwise from the top, cos and sin from the right, hence the
    // quarter turn. Angle 0 gives cos 0 and sin -1, placing the dot straight above the centre. The
    // arcs below take the unshifted angle, as addCentredArc also counts from the top.
    const auto dx = cx + distance * std::cos (angle - juce::MathConstants<float>::halfPi);
    const auto dy = cy + distance * std::sin (angle - juce::MathConstants<float>::halfPi);
    g.fillEllipse (dx - dotRadius, dy - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);

    const auto arcRadius = radius + 4.0f;
    juce::Path path;

    switch (arc)
    {
        case ArcKind::fromStart:
            if (position > 0.0f)
                path.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
            break;
        case ArcKind::toMiddle:
            // Past the middle the arc runs backwards, from the value down to the centre angle.
            // Only a position of exactly 0.5 leaves it out.
            if (position != 0.5f)
                path.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, angle, startAngle + 0.5f * (endAngle - startAngle), true);
            break;
        case ArcKind::fromStartAlways:
            path.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
            break;
    }

    // The path is still empty when a position check above skipped the arc.
    if (! path.isEmpty())
        g.strokePath (path, juce::PathStrokeType (1.0f));
}
} // namespace

UnipolarKnobLookAndFeel::UnipolarKnobLookAndFeel (Colors colours) { setKnobColours (*this, colours, true); }

void UnipolarKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                                float startAngle, float endAngle, juce::Slider& slider)
{
    // A 50-pixel knob gives radius 20; its arc at 24, stroked 1 wide, reaches 24.5 and stays
    // within the 25 available. The shorter side must exceed 10 for a positive radius.
    const auto radius = (float) juce::jmin (width, height) * 0.5f - 5.0f;
    drawKnob (g, radius, x, y, width, height, position, startAngle, endAngle, slider, ArcKind::fromStart, DotPlacement::fixedInset);
}

PanknobLookAndFeel::PanknobLookAndFeel (Colors colours) { setKnobColours (*this, colours, true); }

void PanknobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    const auto radius = (float) juce::jmin (width, height) * 0.5f - 5.0f;
    drawKnob (g, radius, x, y, width, height, position, startAngle, endAngle, slider, ArcKind::toMiddle, DotPlacement::fixedInset);
}

GenericKnobLookAndFeel::GenericKnobLookAndFeel (Colors colours) { setKnobColours (*this, colours, false); }

void GenericKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                               float startAngle, float endAngle, juce::Slider& slider)
{
    // Halves in whole pixels, so a side of 51 gives 20 here but 20.5 in the other two knobs.
    const auto radius = (float) juce::jmin (width / 2, height / 2) - 5.0f;
    drawKnob (g, radius, x, y, width, height, position, startAngle, endAngle, slider, ArcKind::fromStartAlways, DotPlacement::growingWithSize);
}
