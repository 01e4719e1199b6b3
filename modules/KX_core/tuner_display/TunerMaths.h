#pragma once

#include <array>

/** The arithmetic of the tuner display, kept free of components so that it can be checked
    directly: the note and cents of a pitch, the note-change rule, the glide of the lamps and
    the lamp and arrow levels drawn from the glide. */
namespace TunerMaths
{
constexpr int numNotes = 12;
constexpr int numLamps = 21;
constexpr int centreLamp = 10;
constexpr int framesPerLamp = 4;
constexpr float leftEndCents = -50.0f;

/** The nearest semitone to a pitch, counted from the reference A, and the deviation from it. */
struct Note
{
    int semitones = 0;   // nearest semitone relative to the reference, halves away from zero
    float cents = 0.0f;  // -50 to 50
    int nameIndex = -1;  // 0 = E ... 5 = A ... 11 = D#, or -1 below the lowest named note
};

/** frequency > 0, reference > 0. The reference pitch itself is name index 5 ("A"). */
Note noteFor (float frequency, float referencePitch) noexcept;

/** What the display shows; changed by setNote and the glide. */
struct DisplayState
{
    int nameIndex = -1; // -1 = no note ("-")
    bool isIdle = true;
    float shownCents = leftEndCents;
    float previousCents = leftEndCents;
    float targetCents = leftEndCents;
};

/** One reading handed to the display (frequency ≤ 0 = no pitch). A new note that lies more than
    50 cents from the old target jumps instead of gliding; the first pitch after idle only
    starts the glide from the left end. */
void applyPitch (DisplayState& state, float frequency, float referencePitch) noexcept;

/** One-pole step factor for a time constant tau (seconds) at the given step rate. */
float glideFactor (float tau, float stepsPerSecond = 60.0f) noexcept;

struct GlideTimes
{
    float rise = 0.18f;
    float fall = 0.64f;
    float release = 0.25f;
};

/** One step of the 60 Hz glide; returns false (nothing to repaint) when already at rest. */
bool glideStep (DisplayState& state, const GlideTimes& times) noexcept;

/** Brightness of every lamp, 0 to 1. */
std::array<float, numLamps> lampLevels (const DisplayState& state) noexcept;

/** How a lamp at a level is drawn: frame k at opacity lowerOpacity, then frame k + 1 at
    upperOpacity (no upper frame when k + 1 is past the last frame). */
struct LampFrames
{
    int lowerFrame = 0;
    float lowerOpacity = 1.0f;
    int upperFrame = 1;
    float upperOpacity = 0.0f;
};

LampFrames framesForLevel (float level) noexcept;

/** Opacity of the centre arrow: 0 (not drawn) beyond 1.5 cents, 1 within 0.8 cents. */
float arrowOpacity (const DisplayState& state) noexcept;
} // namespace TunerMaths
