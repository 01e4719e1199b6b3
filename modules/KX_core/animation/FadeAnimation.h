#pragma once

#include "KX_core/parameters/ParameterListener.h"

/** Turns an on/off parameter into a smooth 0 … 1 ramp for drawing (a lamp fading in and out):
    a change waits delayTicks ticks of a 30 Hz timer, then moves 1/32 per tick. */
class FadeAnimation : public juce::Timer
{
public:
    static constexpr int fullStep = 32;
    static constexpr int ticksPerSecond = 30;

    /** Reports the parameter's current state (0 or 1) at once when there is a parameter. */
    FadeAnimation (juce::RangedAudioParameter* parameterToWatch, std::function<void (float)> onFadeValueToUse);
    ~FadeAnimation() override;

    /** Starts (or turns round) a fade; a fade already under way keeps its step and skips the delay. */
    void fadeTowards (bool up);

    void timerCallback() override;

    std::function<void (float)> onFadeValue;
    ParameterListener parameterListener;
    juce::RangedAudioParameter* parameter;
    bool isFading = false;
    bool fadeUp = true;
    int fadeStep = 0;
    int delayTicks = 5;
    int delayCounter = 0;
};
