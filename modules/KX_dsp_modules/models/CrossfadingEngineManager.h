#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace KorvaneDigital
{
/** Orders identifiers by their text, so that the engines keep a stable, readable order. */
struct IdentifierTextLess
{
    bool operator() (const juce::Identifier& a, const juce::Identifier& b) const noexcept
    {
        return a.toString() < b.toString();
    }
};

/**
    Keeps track of which engine plays and fades from one engine to another.

    Once per block the owner asks for the engine that should play (processCrossfadeTo); while a
    fade runs, fadeGainBuffer holds the fade position of every sample of the block (0 = only the
    current engine, 1 = only the target) and the owner runs both engines and mixes them. After
    the block the owner calls justFinishedCrossfading(), which swaps the roles once the fade has
    arrived.

    A request for the playing engine while a fade towards another one is under way turns the
    fade round at the same speed, so a setting that flips back within the fade never leaves both
    engines running on a frozen ramp. A request for a third engine during a fade waits until the
    running fade has ended.

    processCrossfadeTo() and justFinishedCrossfading() allocate nothing and take no lock; prepare()
    allocates and must not overlap them.
*/
template <typename Engine>
class CrossfadingEngineManager
{
public:
    using EngineMap = std::map<juce::Identifier, Engine, IdentifierTextLess>;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        fadeGainBuffer.resize ((size_t) spec.maximumBlockSize, 0.0f);
        rampLengthInSteps = (int) std::floor (spec.sampleRate * fadeSeconds);
        fade.setCurrentAndTarget (fade.target);
        std::fill (fadeGainBuffer.begin(), fadeGainBuffer.end(), 0.0f);
    }

    /** Stops any fade and lets `id` play alone. Not for the audio thread while it processes. */
    void setAtRest (const juce::Identifier& id) noexcept
    {
        currentId = id;
        targetId = {};
        fade.setCurrentAndTarget (0.0f);
        std::fill (fadeGainBuffer.begin(), fadeGainBuffer.end(), 0.0f);
        isCrossfading = false;
    }

    /** Asks for `id` to play in a block of numSamples (at most the prepared block size).
        Returns the engine that a new fade has started towards (its state should be reset), and
        whether a fade started; (nullptr, false) otherwise. */
    std::pair<Engine*, bool> processCrossfadeTo (const juce::Identifier& id, int numSamples) noexcept
    {
        numSamples = juce::jlimit (0, (int) fadeGainBuffer.size(), numSamples);

        if (! isCrossfading)
        {
            if (id == currentId)
                return { nullptr, false };

            auto* engine = findEngine (id);
            if (engine == nullptr)
                return { nullptr, false };

            targetId = id;
            fade.rampTo (1.0f, rampLengthInSteps);
            isCrossfading = true;
            fillFadeBuffer (numSamples);
            return { engine, true };
        }

        if (id == currentId)
            fade.rampTo (0.0f, rampLengthInSteps); // the setting flipped back: turn the fade round
        else if (id == targetId)
            fade.rampTo (1.0f, rampLengthInSteps);
        // any other engine waits until this fade has ended

        fillFadeBuffer (numSamples);
        return { nullptr, false };
    }

    /** Ends a fade that has arrived: at the target the roles swap, back at the current engine
        the target is dropped. Returns the engine that stopped playing, and true, when a fade
        ended in this call. */
    std::pair<Engine*, bool> justFinishedCrossfading() noexcept
    {
        if (! isCrossfading)
            return { nullptr, false };

        const bool arrivedAtTarget = fade.target > 0.5f && fade.current >= 0.999f;
        const bool arrivedBack = fade.target < 0.5f && fade.current <= 0.001f;

        if (! arrivedAtTarget && ! arrivedBack)
            return { nullptr, false };

        auto* stopped = findEngine (arrivedAtTarget ? currentId : targetId);

        if (arrivedAtTarget)
            currentId = targetId;

        targetId = {};
        fade.setCurrentAndTarget (0.0f);
        std::fill (fadeGainBuffer.begin(), fadeGainBuffer.end(), 0.0f);
        isCrossfading = false;
        return { stopped, true };
    }

    Engine* findEngine (const juce::Identifier& id) noexcept
    {
        if (id.isNull())
            return nullptr;
        auto it = engines.find (id);
        return it != engines.end() ? &it->second : nullptr;
    }

    float getFadePosition() const noexcept { return fade.current; }
    int getRampLengthInSteps() const noexcept { return rampLengthInSteps; }

    EngineMap engines;
    juce::Identifier currentId, targetId;
    std::vector<float> fadeGainBuffer;
    double fadeSeconds = 0.005;
    bool isCrossfading = false;

private:
    /** A linear fade position that moves at one full fade per ramp length, in either direction. */
    struct FadeRamp
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int remainingSteps = 0;

        void setCurrentAndTarget (float value) noexcept
        {
            current = target = value;
            step = 0.0f;
            remainingSteps = 0;
        }

        void rampTo (float newTarget, int fullRampSteps) noexcept
        {
            if (std::abs (newTarget - target) <= 1.0e-6f)
                return;

            target = newTarget;
            const auto distance = std::abs (target - current);
            remainingSteps = fullRampSteps > 0 ? juce::jmax (1, (int) std::lround (distance * (float) fullRampSteps)) : 0;

            if (remainingSteps == 0)
                current = target;
            else
                step = (target - current) / (float) remainingSteps;
        }

        float next() noexcept
        {
            if (remainingSteps <= 0)
                return target;

            --remainingSteps;
            current = remainingSteps == 0 ? target : current + step;
            return current;
        }
    };

    void fillFadeBuffer (int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            fadeGainBuffer[(size_t) i] = fade.next();
    }

    FadeRamp fade;
    int rampLengthInSteps = 0;
};
} // namespace KorvaneDigital
