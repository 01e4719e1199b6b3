#pragma once

#include "KX_core/processor/CoreParams.h"

#include <cmath>

/** The gate threshold's skewed scale: dB to the proportion of a control's travel, with the visual
    centre at the middle (the same rule JUCE's skew-for-centre uses for the parameter itself). */
struct GateThresholdScale
{
    float minimum = -127.0f, maximum = 20.0f, centre = -60.0f, defaultThreshold = -60.0f;

    /** The current defaults; the product sets its centre and default before it builds parameters. */
    static GateThresholdScale fromDefaults()
    {
        namespace D = KorvaneDigital::Core::Defaults;
        return { D::gateRangeMin, D::gateRangeMax, D::gateThresholdVisualCenter, D::gateDefaultThreshold };
    }

    float getSkew() const
    {
        const float p = (centre - minimum) / (maximum - minimum);
        return p > 0.0f && p < 1.0f ? std::log (0.5f) / std::log (p) : 1.0f;
    }

    float proportionOf (float db) const
    {
        const float clamped = db < minimum ? minimum : (db > maximum ? maximum : db);
        float p = (clamped - minimum) / (maximum - minimum);
        p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
        const float skew = getSkew();
        return skew == 1.0f ? p : std::pow (p, skew);
    }
};
