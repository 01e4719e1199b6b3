#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/**
    Makes the chain's one channel from two host inputs in the mono input mode.

    The guitar may be on either input, and an input with nothing plugged in is digital silence
    (Ardour's mono track with strict I/O hands the second input a silent buffer): one input that
    plays alone passes at unity, two are summed 6 dB down (the same signal on both keeps its
    level).

    Which inputs play is latched, not decided block by block: an input counts as absent only
    once it has been exact digital silence for absentAfterSeconds, and as present again with its
    first block that is not; while neither plays, the last choice stands. A change of choice
    ramps both inputs' gains over rampSeconds. So an input that flickers between silence and a
    faint hum never steps the amplifier's drive.

    Audio thread once prepared: no allocation, no lock.
*/
class TwoInputMonoMix
{
public:
    static constexpr double absentAfterSeconds = 0.4;
    static constexpr double rampSeconds = 0.005;
    static const float sumGain; // -6 dB: the same signal on both inputs keeps its level

    /** Sets the times for the rate; then as after reset(). */
    void prepare (double sampleRate);

    /** Forgets the inputs' history: the next block decides at once which inputs play, as if both
        had been silent long enough. */
    void reset() noexcept;

    /** out[i] = gain0 x in0[i] + gain1 x in1[i], the gains moving towards the latched choice.
        out may be either input. */
    void process (const float* in0, const float* in1, float* out, int numSamples) noexcept;

    /** The gain an input will have once a ramp in progress ends. */
    float getTargetGain (int input) const noexcept { return gains[(size_t) (input == 0 ? 0 : 1)].getTargetValue(); }

private:
    struct Input
    {
        juce::int64 silentSamples = 0;
        bool present = false;
    };

    void updatePresence (Input& input, const float* samples, int numSamples) noexcept;

    std::array<Input, 2> inputs;
    std::array<juce::LinearSmoothedValue<float>, 2> gains;
    juce::int64 absentAfterSamples = 1;
    bool decided = false;
};
