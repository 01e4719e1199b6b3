#pragma once

#include <array>

/**
    The instantaneous amplitude of a signal: the magnitude of the pair of outputs of two
    all-pass chains whose phases differ by 90 degrees (within 0.1 degree from 20 Hz to 20 kHz at
    44.1 kHz and above). A steady sine gives its amplitude on every sample, without the ripple a
    rectifier leaves at the tone's period; a level detector built on it therefore follows the
    music's level without modulating the audio at the tone's rate, and nothing folds back about
    the Nyquist frequency however high the tone.

    prepare() sets the chains for a sample rate; process() is real-time safe (no allocation, no
    lock).
*/
class QuadratureMagnitude
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** The amplitude for the next input sample. */
    float process (float x) noexcept;

    /** Replaces each of numSamples samples by its amplitude. */
    void processInPlace (float* samples, int numSamples) noexcept;

    static constexpr int sectionsPerChain = 8;

private:
    struct Chain
    {
        std::array<float, sectionsPerChain> coefficients {}, inputs {}, outputs {};

        float process (float x) noexcept;
    };

    Chain inPhase, quadrature;
};
