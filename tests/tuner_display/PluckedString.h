#pragma once

#include "KX_core/processor/KorvaneProcessorBase.h"
#include "KX_core/tuner_display/TunerComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace tuner_test
{
/** A plucked guitar string: eight harmonics, the higher ones dying faster, with a short attack. */
struct PluckedString
{
    double frequency = 110.0;
    double sampleRate = 48000.0;
    float peak = 0.3f;
    long sample = 0;

    float next()
    {
        const auto t = (double) sample++ / sampleRate;
        const auto attack = std::min (1.0, t / 0.004);
        double value = 0.0;
        for (int k = 1; k <= 8; ++k)
            value += std::exp (-t * (1.2 + 0.7 * k)) / k * std::sin (juce::MathConstants<double>::twoPi * k * frequency * t + 0.3 * k);
        return (float) (0.55 * peak * attack * value);
    }
};

/** Plays a string into a processor block by block while the editor's two timers run: the 30 Hz
    tuner feed (engine analysis, then the display's setNote) and the display's 60 Hz glide. */
struct TunerRig
{
    TunerRig (juce::AudioProcessor& processorToPlay, KorvaneProcessorBase& coreToRead, TunerComponent& displayToFeed)
        : processor (processorToPlay), core (coreToRead), display (displayToFeed)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        core.tuner.isActive = true;
    }

    /** Plays seconds of the string (none: silence); true from the moment check first held. */
    template <typename Check>
    double play (PluckedString* string, double seconds, Check&& check)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        double firstHeld = -1.0;
        const auto blocks = (int) (seconds * sampleRate / blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = string != nullptr ? string->next() : 0.0f;
                block.setSample (0, i, v);
                block.setSample (1, i, v);
            }
            processor.processBlock (block, midi);

            for (samplesToGlide += blockSize; samplesToGlide >= (int) sampleRate / 60; samplesToGlide -= (int) sampleRate / 60)
            {
                if (++glideSteps % 2 == 0)
                {
                    core.tuner.processPitchIfReady();
                    display.setNote (core.tuner.getDisplayPitch());
                }
                display.timerCallback();
            }

            if (firstHeld < 0.0 && check())
                firstHeld = (double) (b + 1) * blockSize / sampleRate;
        }
        return firstHeld;
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    juce::AudioProcessor& processor;
    KorvaneProcessorBase& core;
    TunerComponent& display;
    int samplesToGlide = 0;
    int glideSteps = 0;
};
} // namespace tuner_test
