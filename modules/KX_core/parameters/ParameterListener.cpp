/*
 * Passes a parameter's changes to a callback, either straight from parameterValueChanged or
 * through an atomic value and flag that timerCallback collects.
 */
#include "KX_core/parameters/ParameterListener.h"

ParameterListener::ParameterListener (juce::RangedAudioParameter* parameterToWatch, std::function<void (float)> callbackToUse, bool async)
    : parameter (parameterToWatch), callback (std::move (callbackToUse)), isAsync (async)
{
    jassert (callback != nullptr);

    if (parameter != nullptr)
        parameter->addListener (this);

    if (isAsync)
        startTimer (initialIntervalMs);
}

// Detaches from the parameter first, so it brings no further changes while the timer and callback
// are taken down.
ParameterListener::~ParameterListener()
{
    if (parameter != nullptr)
        parameter->removeListener (this);

    stopTimer();
    callback = nullptr;
}

void ParameterListener::parameterValueChanged (int, float newValue)
{
    if (! isAsync)
    {
        if (callback)
            callback (newValue);
        return;
    }

    // The value goes in before the flag, so a tick that sees the flag reads a value at least as new.
    latestValue.exchange (newValue);
    hasNewValue.exchange (1);
}

void ParameterListener::parameterGestureChanged (int, bool) {}

void ParameterListener::timerCallback()
{
    int expected = 1;

    // Clears the flag before the value is read: a change arriving in between sets it again and is
    // delivered next tick, not lost.
    if (hasNewValue.compare_exchange_strong (expected, 0))
    {
        if (callback)
            callback (latestValue.load());

        startTimer (activeIntervalMs);
        return;
    }

    // Quiet ticks go 100, 110 and so on to 240, then 250, where the interval stays.
    const auto current = getTimerInterval();
    startTimer (current < restingIntervalMs - intervalStepMs ? current + intervalStepMs : restingIntervalMs);
}
