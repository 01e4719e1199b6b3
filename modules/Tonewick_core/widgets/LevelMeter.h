#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"
#include "Tonewick_core/theme/Colors.h"

#include <cmath>

/** Horizontal peak meter of the editor's input and output. The owner writes level (linear peak),
    clipped and clipTime and repaints; the bar reads 0.96 of its length at 0 dB and fills from
    +2.5 dB, so there is room to see a hot signal before the clip mark. */
template <typename ColourScheme = TonewickColors>
class LevelMeter : public FloatPrecisionComponent
{
public:
    /** Colour entries of the scheme. */
    enum : int { activeTrack = 15, inactiveTrack = 16, bar = 17, clipMark = 18, gloss = 27 };

    explicit LevelMeter (bool shouldDrawBackground) : drawBackground (shouldDrawBackground) {}

    /** The bar's share of its track for a linear peak: nothing at -60 dB and below, 0.96 at 0 dB,
        full from +2.5 dB. */
    static float fillFraction (float peak)
    {
        const float decibels = peak > 0.0f ? 20.0f * std::log10 (peak) : -100.0f;
        const float position = (juce::jmax (decibels, -100.0f) + 60.0f) * 0.96f;
        return juce::jlimit (0.0f, 1.0f, position / 60.0f);
    }

    /** Length of the bar's track: the meter's width less the clip mark and its gap. */
    static float trackLength (float width) { return width - 0.04f * width - 1.3f * (0.04f * width); }

    void paint (juce::Graphics& g) override
    {
        const auto r = localFloatBounds;
        const float d = trackLength (r.getWidth()), radius = 0.25f * r.getHeight(), clipWidth = 0.04f * r.getWidth();

        if (drawBackground)
        {
            g.setColour ((*colours)[showLevel ? activeTrack : inactiveTrack]);
            g.fillRoundedRectangle (r.getX(), r.getY(), d, r.getHeight(), radius);
        }

        if (! showLevel)
            return;

        g.setColour ((*colours)[bar]);
        g.fillRoundedRectangle (r.getX(), r.getY(), fillFraction (level) * d, r.getHeight(), radius);

        if (clipped)
        {
            g.setColour ((*colours)[clipMark]);
            g.fillRoundedRectangle (r.getRight() - clipWidth, r.getY(), clipWidth, r.getHeight(), radius);
        }

        if (drawGloss)
        {
            g.setGradientFill (glossGradient);
            g.fillRoundedRectangle (r.getX() + 0.17f * d, r.getY(), d - 0.34f * d, r.getHeight(), radius);
        }
    }

    void resized() override
    {
        const auto r = localFloatBounds;
        const float d = trackLength (r.getWidth()), centreY = r.getY() + 0.55f * r.getHeight();
        const auto glossColour = (*colours)[gloss];
        glossGradient = juce::ColourGradient (glossColour.withAlpha (0.0f), r.getX() + 0.17f * d, centreY,
                                              glossColour.withAlpha (0.0f), r.getX() + d - 0.17f * d, centreY, true);
        glossGradient.addColour (0.5, glossColour.withAlpha (0.65f));
    }

    juce::SharedResourcePointer<ColourScheme> colours;
    bool showLevel = true;
    float level = 0.0f;
    bool clipped = false;
    juce::int64 clipTime = 0;
    bool drawBackground;
    bool drawGloss = false;
    juce::ColourGradient glossGradient;
};
