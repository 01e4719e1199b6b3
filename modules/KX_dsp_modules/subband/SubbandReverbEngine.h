#pragma once

#include "KX_dsp_modules/subband/ResonatorPrecomputed.h"
#include "stft/StreamingStft.h"

#include <array>
#include <complex>
#include <type_traits>
#include <vector>

namespace kx
{
/**
    Wet path of the sub-band reverb: a bank of up to 2000 resonators fed from, and summed back
    into, a short-time spectrum (12 ms frames, a new frame every 2 ms).

    Each resonator sits between two bins at its own frequency. Once per hop it takes the
    spectrum there, runs one step of a small feedback network (two complex delay lines whose
    outputs are rotated into each other, damped and fed back) and adds its output back at the
    same place. The output is the tail alone: the dry signal never passes through.

    The resonators' frequencies and phases are fixed at construction and their structure is
    drawn from fixed seeds, so the same settings always give the same sound.

    Allocates in the constructor and in configure() only; reset(), inPlace() and
    rebuildResonatorControls() allocate nothing and take no lock.
*/
template <typename SampleType, int NumChannels>
class SubbandReverbEngine
{
    static_assert (std::is_same_v<SampleType, float>, "the spectrum is computed in float");
    static_assert (NumChannels == 1, "one engine per channel");

public:
    using Complex = std::complex<SampleType>;
    using Precomputed = ResonatorPrecomputed<SampleType>;

    static constexpr int maxResonators = 2000;
    static constexpr int ringLength = 256;   // hops of history per resonator (taps stay <= 250)
    static constexpr SampleType hopSeconds = (SampleType) 0.002;

    /** The musical controls of one resonator, as the last rebuild left them. */
    struct ResonatorControl
    {
        SampleType frequencyHz = 0;
        SampleType rt20Sec = 0;
        SampleType weight = 0;
        SampleType outputDelayMs = 0;
        SampleType loopDelayMs = 0;
        SampleType mixAngle = 0;
    };

    /** One resonator: two complex delay lines a and b that share a ring of ringLength hops. */
    class MultiResonator
    {
    public:
        struct Complex2
        {
            Complex a, b;
        };

        /** One hop: takes the spectrum value x at the resonator, returns its output. */
        Complex operator() (const Complex& x, const Precomputed& p) noexcept;

        void clear() noexcept;

        // Unit rotations applied to each loop on every pass, drawn at construction.
        Complex phaseA { 1, 0 }, phaseB { 1, 0 };

    private:
        std::array<Complex2, ringLength> ring {};
        int writeIndex = 0;
    };

    /** Builds all resonators and configures for 48 kHz with no resonator active. */
    SubbandReverbEngine();

    // Megabytes of resonator state: moved, never copied by accident.
    SubbandReverbEngine (const SubbandReverbEngine&) = delete;
    SubbandReverbEngine& operator= (const SubbandReverbEngine&) = delete;
    SubbandReverbEngine (SubbandReverbEngine&&) = default;
    SubbandReverbEngine& operator= (SubbandReverbEngine&&) = default;

    /** Sizes the STFT for a sample rate and places every resonator between two bins; keeps the
        last controls (re-deriving the gains that depend on the bin layout) and ends silent.
        A rate outside 8 kHz to 768 kHz is held at the nearer limit (48 kHz when not finite). */
    void configure (float sampleRate);

    /** Silences the engine: input history, pending output and every resonator's loop. */
    void reset() noexcept;

    /** Replaces one sample by the engine's output for it; call once per sample, in order. */
    void inPlace (SampleType* sample) noexcept
    {
        *sample = stft.processSample (*sample, [this] (Complex* bins, int numBins) { processHop (bins, numBins); });
    }

    /** Derives every active resonator's delays, gains and rotation from the five controls:
        decay time rt20 in seconds (20 dB of loss per rt20 seconds), the resonator period in ms
        (1 to 250), spring (0 randomised structure ... 1 fixed, frequency-shaped structure),
        diffusion (0 to 2) and the number of active resonators (0 to 2000). Out-of-range
        values are limited; a decay time that is not finite counts as 0.05 s. */
    void rebuildResonatorControls (SampleType rt20, SampleType periodMs, SampleType spring,
                                   SampleType diffusion, int count) noexcept;

    int getCount() const noexcept { return count; }
    SampleType getSpreadScale() const noexcept { return spreadScale; }
    SampleType getBinsPerHz() const noexcept { return binsPerHz; }
    const ResonatorControl& getControl (int index) const noexcept { return controls[(size_t) index]; }
    const Precomputed& getPrecomputed (int index) const noexcept { return precomputed[(size_t) index]; }

    int getFrameLength() const noexcept { return stft.getFrameLength(); }
    int getHopLength() const noexcept { return stft.getHop(); }
    int getFftSize() const noexcept { return stft.getFftSize(); }

    /** Delay of the STFT itself: a spectrum passed through unchanged would come out this many
        samples late. The resonators' own delays come on top. */
    int getStftDelaySamples() const noexcept { return stft.getLatencySamples(); }

private:
    void processHop (Complex* bins, int numBins) noexcept;
    void placeResonatorsOnBins() noexcept;

    int count = 0;
    SampleType spreadScale = 0;
    SampleType binsPerHz = 0;

    std::vector<ResonatorControl> controls;
    std::vector<Precomputed> precomputed;
    std::vector<MultiResonator> resonators;

    stft::StreamingStft stft;
    std::vector<Complex> accumulator;

    struct RebuildArguments
    {
        SampleType rt20 = 1, periodMs = 35, spring = 0.5f, diffusion = 0.5f;
        int count = 0;
    } lastRebuild;
};

} // namespace kx
