#include "KX_core/animation/FadeAnimation.h"

FadeAnimation::FadeAnimation (juce::RangedAudioParameter* parameterToWatch, std::function<void (float)> onFadeValueToUse)
    : onFadeValue (std::move (onFadeValueToUse)),
      parameterListener (parameterToWatch, [this] (float value) { fadeTowards (value > 0.5f); }, true),
      parameter (parameterToWatch)
{
    startTimerHz (ticksPerSecond);

    if (parameter != nullptr)
    {
        const bool on = parameter->getValue() > 0.5f;
        fadeStep = on ? fullStep : 0;
        isFading = false;
        onFadeValue (on ? 1.0f : 0.0f);
    }
}

FadeAnimation::~FadeAnimation()
{
    stopTimer();
}

void FadeAnimation::fadeTowards (bool up)
{
    isFading = true;
    fadeUp = up;
}

void FadeAnimation::timerCallback()
{
    if (! isFading)
        return;

    if (delayCounter < delayTicks)
    {
        ++delayCounter;
        return;
    }

    const int oldStep = fadeStep;
    fadeStep = fadeUp ? oldStep + 1 : oldStep - 1;

    if ((fadeUp && oldStep > fullStep - 2) || (! fadeUp && oldStep <= 1))
    {
        isFading = false;
        delayCounter = 0;
    }

    // The ramp never runs past its ends: a repeated "on" (automation moving above the middle)
    // would otherwise push it further out each time and delay the next fade by as many ticks.
    fadeStep = juce::jlimit (0, fullStep, fadeStep);
    onFadeValue (juce::jlimit (0.0f, 1.0f, (float) fadeStep * 0.03125f));
}
