/*
 * Checks the tuner display's arithmetic without a window or audio. A frequency and a reference for
 * A become a note index and cents, applyPitch stores these in a DisplayState as its target, and
 * repeated glideStep calls move shownCents towards it. Lamp levels and arrow opacity are then
 * worked out from that state. Each test builds its own states, so none depends on another having
 * run.
 */
#include "KX_core/tuner_display/TunerMaths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TunerMaths;

namespace
{
// Name indices count semitones up from E, so A is 5 and B is 7; -1 stands for no name.
constexpr int A = 5, Asharp = 6, B = 7, E = 0;

// All three cents values are equal, so the state is at rest until a test moves its target.
DisplayState showing (int nameIndex, float cents)
{
    DisplayState s;
    s.isIdle = false;
    s.nameIndex = nameIndex;
    s.shownCents = s.previousCents = s.targetCents = cents;
    return s;
}

// Equal temperament, 100 cents to the semitone: one semitone and 30 cents above 440 Hz is 440 *
// 2^(1.3 / 12), about 474.3 Hz.
float pitchAt (float reference, int semitones, float cents)
{
    return reference * std::pow (2.0f, ((float) semitones + cents / 100.0f) / 12.0f);
}
} // namespace

TEST (TunerMaths, NoteAndCentsFromTheReference)
{
    struct Case
    {
        float frequency, reference;
        int nameIndex;
        float cents;
    };
    const Case cases[] = {
        { 440.0f, 440.0f, A, 0.0f },       { 220.0f, 440.0f, A, 0.0f },       { 880.0f, 440.0f, A, 0.0f },
        { 453.0f, 440.0f, Asharp, -49.6f }, { 164.81f, 440.0f, E, -0.03f },   { 453.0f, 453.0f, A, 0.0f },
        { 493.88f, 440.0f, B, 0.0f },       { 42.01f, 480.0f, -1, -17.0f },  // below the lowest name
    };

    for (const auto& c : cases)
    {
        const auto note = noteFor (c.frequency, c.reference);
        EXPECT_EQ (note.nameIndex, c.nameIndex) << c.frequency << " Hz at A = " << c.reference;
        EXPECT_NEAR (note.cents, c.cents, 0.1f) << c.frequency << " Hz at A = " << c.reference;
    }
}

TEST (TunerMaths, FirstPitchAfterIdleOnlyStartsTheGlide)
{
    DisplayState s;
    applyPitch (s, 440.0f, 440.0f);
    EXPECT_FALSE (s.isIdle);
    EXPECT_EQ (s.nameIndex, -1);
    EXPECT_EQ (s.shownCents, leftEndCents);
    EXPECT_NEAR (s.targetCents, 0.0f, 1e-3f);

    applyPitch (s, 440.0f, 440.0f);
    EXPECT_EQ (s.nameIndex, A);
}

TEST (TunerMaths, FarNoteChangesJumpNearOnesGlide)
{
    struct Case
    {
        const char* name;
        DisplayState before;
        float frequency;
        int nameAfter;
        float shownAfter;
    };
    // A jump needs both a new name and a large gap in cents. A to B glides because the needle
    // moves only from 0 to 10, while an 85 cent gap under the same name glides too.
    const Case cases[] = {
        { "A -30 to A# +30 jumps", showing (A, -30.0f), pitchAt (440.0f, 1, 30.0f), Asharp, 30.0f },
        { "A 0 to B +10 glides", showing (A, 0.0f), pitchAt (440.0f, 2, 10.0f), B, 0.0f },
        { "same note far away glides", showing (A, -40.0f), pitchAt (440.0f, 0, 45.0f), A, -40.0f },
        { "no jump out of the no-note state", showing (-1, -30.0f), pitchAt (440.0f, 1, 30.0f), Asharp, -30.0f },
    };

    // Copied, because applyPitch changes the state and the table is const.
    for (auto c : cases)
    {
        applyPitch (c.before, c.frequency, 440.0f);
        EXPECT_EQ (c.before.nameIndex, c.nameAfter) << c.name;
        EXPECT_NEAR (c.before.shownCents, c.shownAfter, 0.05f) << c.name;
    }
}

TEST (TunerMaths, NameBelowTheLowestNoteIsKept)
{
    // An index of -1 from a real pitch leaves the old name standing while the target still
    // follows; only a lost pitch clears the name.
    auto s = showing (B, 10.0f);
    applyPitch (s, 42.01f, 480.0f);
    EXPECT_EQ (s.nameIndex, B);
    EXPECT_NEAR (s.targetCents, noteFor (42.01f, 480.0f).cents, 1e-4f);
}

TEST (TunerMaths, LosingThePitchReleasesToTheLeftThenIdles)
{
    auto s = showing (A, 3.0f);
    applyPitch (s, -1.0f, 440.0f);
    EXPECT_EQ (s.nameIndex, -1);
    EXPECT_EQ (s.targetCents, leftEndCents);
    EXPECT_FALSE (s.isIdle);

    int steps = 0;
    // The cap ends the loop if the glide never arrives.
    while (glideStep (s, {}) && steps < 1000)
        ++steps;
    EXPECT_LT (steps, 200); // the release time is a quarter of a second
    applyPitch (s, -1.0f, 440.0f);
    EXPECT_TRUE (s.isIdle);
}

TEST (TunerMaths, GlideIsAOnePoleAtSixtyHertz)
{
    // The factor is 1 - exp(-1 / (60 * seconds)): 0.24 s gives 1 - exp(-0.0694) = 0.0671.
    EXPECT_NEAR (glideFactor (0.24f), 0.0671f, 1e-4f);
    EXPECT_NEAR (glideFactor (0.692f), 0.0238f, 1e-4f);
    EXPECT_NEAR (glideFactor (0.217f), 0.0739f, 1e-4f);

    const GlideTimes times { 0.24f, 0.692f, 0.217f };
    auto rising = showing (A, 0.0f);
    rising.targetCents = 10.0f;
    rising.previousCents = -1.0f; // moved up last step: rise time
    ASSERT_TRUE (glideStep (rising, times));
    EXPECT_NEAR (rising.shownCents, 0.671f, 1e-3f);

    // previousCents equals shownCents here, so there was no upward move and the second time
    // applies: -10 * 0.0238 = -0.238.
    auto falling = showing (A, 0.0f);
    falling.targetCents = -10.0f;
    ASSERT_TRUE (glideStep (falling, times));
    EXPECT_NEAR (falling.shownCents, -0.238f, 1e-3f);

    auto releasing = showing (-1, 0.0f);
    releasing.targetCents = leftEndCents;
    ASSERT_TRUE (glideStep (releasing, times));
    EXPECT_NEAR (releasing.shownCents, -50.0f * 0.0739f, 1e-2f);

    auto atRest = showing (A, 4.0f);
    EXPECT_FALSE (glideStep (atRest, times));

    // A remainder of 0.005 cents snaps to the target, which a plain one-pole step would only
    // approach.
    auto nearlyThere = showing (A, 4.0f);
    nearlyThere.targetCents = 4.005f;
    glideStep (nearlyThere, times);
    EXPECT_EQ (nearlyThere.shownCents, 4.005f);
}

TEST (TunerMaths, LampLevels)
{
    struct Case
    {
        float cents;
        int main;
        float mainLevel;
        int neighbour; // -1: no lamp but the main one lit
        float neighbourLevel;
    };
    // Lamps sit 5 cents apart with lamp 10 at zero. 6 cents falls at position 11.2, so lamp 11
    // gets 0.8 and lamp 12 gets 0.2.
    const Case cases[] = {
        { 0.0f, 10, 1.0f, -1, 0.0f },  { 6.0f, 11, 0.8f, 12, 0.2f },   { -6.0f, 9, 0.8f, 8, 0.2f },
        { 7.5f, 12, 0.5f, 11, 0.5f },  { 50.0f, 20, 1.0f, -1, 0.0f },  { -48.0f, 0, 0.6f, 1, 0.4f },
        { 48.0f, 20, 0.6f, 19, 0.4f },
    };

    for (const auto& c : cases)
    {
        const auto levels = lampLevels (showing (A, c.cents));
        for (int lamp = 0; lamp < numLamps; ++lamp)
        {
            const auto expected = lamp == c.main ? c.mainLevel : (lamp == c.neighbour ? c.neighbourLevel : 0.0f);
            EXPECT_NEAR (levels[(size_t) lamp], expected, 1e-4f) << c.cents << " cents, lamp " << lamp;
        }
    }

    // The left end is dark even with a note name, unlike +50 cents, which lights lamp 20.
    for (auto s : { showing (A, leftEndCents), DisplayState {} })
        for (auto level : lampLevels (s))
            EXPECT_EQ (level, 0.0f);
}

TEST (TunerMaths, LampFramesBlendByLevel)
{
    struct Case
    {
        float level;
        int lower;
        float lowerOpacity;
        float upperOpacity;
    };
    // The frame position is 6 * level, held at 3 from half level up: 0.2 gives 1.2, so frame 1 at
    // 0.8 and frame 2 at 0.2.
    const Case cases[] = { { 0.0f, 0, 1.0f, 0.0f }, { 0.2f, 1, 0.8f, 0.2f }, { 0.25f, 1, 0.5f, 0.5f },
                           { 0.5f, 3, 1.0f, 0.0f }, { 1.0f, 3, 1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        const auto f = framesForLevel (c.level);
        EXPECT_EQ (f.lowerFrame, c.lower) << c.level;
        EXPECT_NEAR (f.lowerOpacity, c.lowerOpacity, 1e-4f) << c.level;
        EXPECT_EQ (f.upperFrame, c.lower + 1) << c.level;
        EXPECT_NEAR (f.upperOpacity, c.upperOpacity, 1e-4f) << c.level;
    }
}

TEST (TunerMaths, ArrowShowsWithinOneAndAHalfCents)
{
    // Full up to 0.8 cents, then a straight fall to 0.15 at 1.5, with 0.575 halfway at 1.15; by
    // 1.6 it is gone.
    EXPECT_EQ (arrowOpacity (showing (A, 0.0f)), 1.0f);
    EXPECT_EQ (arrowOpacity (showing (A, -0.8f)), 1.0f);
    EXPECT_NEAR (arrowOpacity (showing (A, 1.5f)), 0.15f, 1e-4f);
    EXPECT_NEAR (arrowOpacity (showing (A, -1.15f)), 0.575f, 1e-4f);
    EXPECT_EQ (arrowOpacity (showing (A, 1.6f)), 0.0f);
    EXPECT_EQ (arrowOpacity (showing (-1, 0.0f)), 0.0f);

    auto idle = showing (A, 0.0f);
    idle.isIdle = true;
    EXPECT_EQ (arrowOpacity (idle), 0.0f);
}
