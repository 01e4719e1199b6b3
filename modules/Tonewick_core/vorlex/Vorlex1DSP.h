#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/**
    One channel of the Vorlex speaker-dynamics drive.

    Per sample x, with the speaker's state s, the state step r = 96000 / sample rate and the wet
    amount A:
        y = network (x, s)          how far s moves in one 96 kHz sample
        u = s + r y                 one explicit integration step at the host rate
        s = lowpass (u)             first-order low-pass at 0.42 x the sample rate
        out = x + A (s - x)
    so the state moves at the same speed in time at every sample rate.

    The network runs as one fused step where the processor has AVX2 and FMA (the same weights
    and approximations; results differ by rounding alone), else layer by layer.

    Construction loads the network (allocates); prepareToPlay() and reset() clear the state;
    process() allocates, locks and throws nothing. setAmount() may run on any thread: process()
    reads the amount once per call. A network that failed to load leaves the signal untouched.
*/
class Vorlex1DSP
{
public:
    /** The rate at which the network's state steps were learnt. */
    static constexpr double networkSampleRate = 96000.0;
    /** The state low-pass's cut-off as a proportion of the sample rate. */
    static constexpr double lowPassCutoffRatio = 0.42;
    /** The network's name in the VorlexModelData table. */
    static constexpr const char* networkResourceName = "Vorlex1_STN_json";

    /** Loads the network from the compiled-in VorlexModelData table. */
    Vorlex1DSP();
    /** Loads the network from the given file text (a network under development, a test's). */
    Vorlex1DSP (const char* networkText, size_t numBytes);
    ~Vorlex1DSP();

    void prepareToPlay (double sampleRate);

    /** The wet proportion, limited to 0..1; a value that is not finite is ignored. */
    void setAmount (float newAmount) noexcept;
    float getAmount() const noexcept;

    /** Processes count samples in place. */
    void process (float* samples, int count) noexcept;

    /** Clears the speaker's state and the low-pass. */
    void reset() noexcept;

    /** Takes over another core's speaker state and low-pass state (not its network or amount). */
    void copyStateFrom (const Vorlex1DSP& other) noexcept;

    bool isNetworkLoaded() const noexcept;
    /** Why the network failed to load; ok when it loaded. */
    juce::Result getNetworkLoadResult() const;

    float getStateStep() const noexcept;
    float getStateValue() const noexcept;

    /** The state low-pass (transposed direct form II, a0 = 1) for a sample rate. */
    struct LowPassCoefficients
    {
        float b0, b1, a1;
    };
    static LowPassCoefficients designLowPass (double sampleRate) noexcept;

private:
    void finishLoading();

    struct Impl;
    class BlockRun;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vorlex1DSP)
};
