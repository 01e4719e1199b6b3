#include "KX_core/tuner_display/TunerMaths.h"

#include <algorithm>
#include <cmath>

namespace TunerMaths
{
namespace
{
int roundHalfAwayFromZero (float x) noexcept
{
    return (int) std::round (x); // std::round rounds halves away from zero
}
} // namespace

Note noteFor (float frequency, float referencePitch) noexcept
{
    Note note;
    const auto semitones = 12.0f * std::log2 (frequency / referencePitch);
    note.semitones = roundHalfAwayFromZero (semitones);
    note.cents = (semitones - (float) note.semitones) * 100.0f;

    // E is 5 semitones below A, so the reference falls on index 5. C++'s remainder keeps the
    // sign of the dividend: below -41 semitones it is negative and no name is given.
    const auto index = (note.semitones + 41) % numNotes;
    note.nameIndex = index < 0 ? -1 : index;
    return note;
}

void applyPitch (DisplayState& state, float frequency, float referencePitch) noexcept
{
    // The engine's pitch is one octave above the played note (its frame keeps every second
    // sample while the detector is told the full rate). Names and cents repeat every octave, so
    // the display is right without correcting it; anything that shows the frequency itself
    // would have to halve it first.
    if (frequency > 0.0f)
    {
        const auto note = noteFor (frequency, referencePitch);

        if (state.isIdle)
        {
            state.shownCents = leftEndCents;
            state.isIdle = false;
        }
        else if (note.nameIndex >= 0)
        {
            const bool nameChanges = note.nameIndex != state.nameIndex;

            if (std::abs (note.cents - state.targetCents) > 50.0f && state.nameIndex >= 0 && nameChanges)
                state.shownCents = note.cents;

            if (nameChanges)
                state.nameIndex = note.nameIndex;
        }

        state.targetCents = note.cents;
        return;
    }

    if (state.nameIndex >= 0)
    {
        state.targetCents = leftEndCents;
        state.nameIndex = -1;
    }

    if (std::abs (state.shownCents - state.targetCents) < 1.0f && ! state.isIdle)
    {
        state.isIdle = true;
        state.shownCents = state.targetCents = leftEndCents;
    }
}

float glideFactor (float tau, float stepsPerSecond) noexcept
{
    if (tau <= 0.0f)
        return 1.0f;
    return 1.0f - std::exp (-1.0f / (stepsPerSecond * tau));
}

bool glideStep (DisplayState& state, const GlideTimes& times) noexcept
{
    if (state.shownCents == state.targetCents)
        return false;

    float tau;
    if (state.targetCents == leftEndCents && state.shownCents > leftEndCents)
        tau = times.release;
    else
        tau = state.shownCents > state.previousCents ? times.rise : times.fall;

    state.previousCents = state.shownCents;
    state.shownCents += (state.targetCents - state.shownCents) * glideFactor (tau);

    if (std::abs (state.shownCents - state.targetCents) < 0.01f)
        state.shownCents = state.targetCents;

    return true;
}

std::array<float, numLamps> lampLevels (const DisplayState& state) noexcept
{
    std::array<float, numLamps> levels {};

    if (state.isIdle || state.shownCents <= leftEndCents)
        return levels;

    const auto q = state.shownCents / 5.0f;
    const auto n = roundHalfAwayFromZero (q);
    const auto r = q - (float) n;

    const auto main = std::clamp (n + centreLamp, 0, numLamps - 1);
    levels[(size_t) main] = 1.0f - std::abs (r);

    const auto neighbour = r > 0.0f ? n + centreLamp + 1 : n + centreLamp - 1;
    if (neighbour >= 0 && neighbour < numLamps)
        levels[(size_t) neighbour] = std::abs (r);

    return levels;
}

LampFrames framesForLevel (float level) noexcept
{
    const auto a = std::min (6.0f * std::max (level, 0.0f), 3.0f);
    LampFrames frames;
    frames.lowerFrame = (int) std::floor (a);
    frames.upperFrame = frames.lowerFrame + 1;
    frames.upperOpacity = frames.upperFrame < framesPerLamp ? a - (float) frames.lowerFrame : 0.0f;
    frames.lowerOpacity = 1.0f - (a - (float) frames.lowerFrame);
    return frames;
}

float arrowOpacity (const DisplayState& state) noexcept
{
    const auto deviation = std::abs (state.shownCents);

    if (state.isIdle || state.nameIndex < 0 || deviation > 1.5f)
        return 0.0f;

    if (deviation <= 0.8f)
        return 1.0f;

    return 1.0f - (deviation - 0.8f) * 0.85f / 0.7f;
}
} // namespace TunerMaths
