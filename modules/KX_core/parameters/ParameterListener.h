#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** Hands every new value of one host parameter (normalised 0..1) to a function.

    Immediate mode calls the function at once, on whichever thread changed the parameter.
    Deferred mode (async) only records the value with two atomic exchanges (safe on the audio
    thread) and delivers the latest one from a timer on the message thread: the timer polls every
    20 ms while values keep changing, slows by 10 ms per quiet tick up to 250 ms, and starts at
    100 ms. Several changes between two ticks are delivered once, with the last value.

    The parameter must outlive the listener. */
class ParameterListener : public juce::AudioProcessorParameter::Listener, public juce::Timer
{
public:
    ParameterListener (juce::RangedAudioParameter* parameterToWatch, std::function<void (float)> callbackToUse, bool async);
    ~ParameterListener() override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void timerCallback() override;

    static constexpr int initialIntervalMs = 100;
    static constexpr int activeIntervalMs = 20;
    static constexpr int intervalStepMs = 10;
    static constexpr int restingIntervalMs = 250;

private:
    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<int> hasNewValue { 0 };
    std::atomic<float> latestValue { 0.0f };
    std::function<void (float)> callback;
    bool isAsync = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterListener)
};
