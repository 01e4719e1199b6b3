#include "KX_dsp_modules/subband/SubbandReverbEngine.h"
#include "stft/ComplexMath.h"

#include "dsp_utils/FiniteSignal.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kx
{
namespace
{
    constexpr unsigned int constructionSeed = 12648430;
    constexpr unsigned int rebuildSeed = 123456;
    constexpr float twoPi = 6.2831853f;
    constexpr float quarterPi = 0.7853982f;

    /** Uniform in [0, 1): the generator's 32-bit output scaled by 2^-32. */
    float uniform (std::mt19937& generator) noexcept
    {
        return (float) generator() * 2.3283064e-10f;
    }

    template <typename T>
    T limited (T value, T lowest, T highest, T whenNotANumber) noexcept
    {
        return std::isnan (value) ? whenNotANumber : std::clamp (value, lowest, highest);
    }
} // namespace

//==============================================================================
template <typename SampleType, int NumChannels>
auto SubbandReverbEngine<SampleType, NumChannels>::MultiResonator::operator() (const Complex& x, const Precomputed& p) noexcept -> Complex
{
    constexpr int mask = ringLength - 1;
    const int w = writeIndex;

    const Complex a = ring[(size_t) ((w - p.loopTapA) & mask)].a * p.loopGainA;
    const Complex b = ring[(size_t) ((w - p.loopTapB) & mask)].b * p.loopGainB;

    // The two loops rotate into each other (an orthogonal mix), so the loss per pass comes
    // from the loop gains alone.
    const Complex newA = stft::multiply (p.inputGain * x + p.mixCos * a - p.mixSin * b, phaseA);
    const Complex newB = stft::multiply (p.mixCos * b + p.mixSin * a, phaseB);
    ring[(size_t) w] = { newA, newB };

    const auto& out = ring[(size_t) ((w - p.outputTap) & mask)];
    writeIndex = (w + 1) & mask;
    return out.a + out.b;
}

template <typename SampleType, int NumChannels>
void SubbandReverbEngine<SampleType, NumChannels>::MultiResonator::clear() noexcept
{
    ring.fill ({});
    writeIndex = 0;
}

//==============================================================================
template <typename SampleType, int NumChannels>
SubbandReverbEngine<SampleType, NumChannels>::SubbandReverbEngine()
    : controls ((size_t) maxResonators),
      precomputed ((size_t) maxResonators),
      resonators ((size_t) maxResonators)
{
    // Golden-ratio steps: any prefix of the sequence spreads roughly evenly over 20 Hz to
    // 20 kHz, so fewer resonators still cover the whole band.
    for (int j = 0; j < maxResonators; ++j)
    {
        const float x = 0.618034f * (float) j + 0.02f;
        controls[(size_t) j].frequencyHz = 20.0f + 19980.0f * (x - std::floor (x));
    }

    std::mt19937 generator (constructionSeed);

    // Placeholders until the first rebuild; drawn anyway so the phases below keep their place
    // in the sequence.
    for (auto& control : controls)
    {
        control.outputDelayMs = 500.0f * uniform (generator);
        control.loopDelayMs = 500.0f * uniform (generator);
    }

    for (auto& resonator : resonators)
    {
        const float u1 = uniform (generator);
        const float u2 = uniform (generator);
        resonator.phaseA = { std::cos (twoPi * u1), std::sin (twoPi * u1) };
        resonator.phaseB = { std::cos (twoPi * u2), std::sin (twoPi * u2) };
    }

    configure (48000.0f);
}

template <typename SampleType, int NumChannels>
void SubbandReverbEngine<SampleType, NumChannels>::configure (float sampleRate)
{
    sampleRate = limited (sampleRate, 8000.0f, 768000.0f, 48000.0f);

    // 12 ms frames every 2 ms, truncated: 529 / 88 samples at 44.1 kHz, 576 / 96 at 48 kHz.
    const int frameLength = (int) (0.012f * sampleRate);
    const int hop = (int) (0.002f * sampleRate);
    stft.prepare (frameLength, hop);

    binsPerHz = (SampleType) stft.getFftSize() / sampleRate;
    accumulator.assign ((size_t) stft.getNumBins(), {});

    placeResonatorsOnBins();

    // The input normalisation depends on the number of bins: re-derive the gains.
    rebuildResonatorControls (lastRebuild.rt20, lastRebuild.periodMs, lastRebuild.spring,
                              lastRebuild.diffusion, lastRebuild.count);
    reset();
}

template <typename SampleType, int NumChannels>
void SubbandReverbEngine<SampleType, NumChannels>::placeResonatorsOnBins() noexcept
{
    const int numBins = stft.getNumBins();

    for (int i = 0; i < maxResonators; ++i)
    {
        auto& p = precomputed[(size_t) i];

        // Bin k is centred on (k + 0.5) / binsPerHz Hz.
        const SampleType position = controls[(size_t) i].frequencyHz * binsPerHz - (SampleType) 0.5;
        p.binLo = (int) std::floor (position);
        p.binHi = p.binLo + 1;
        p.binHiOutOfRange = p.binHi >= numBins;
        p.weightHi = position - (SampleType) p.binLo;
        p.weightLo = (SampleType) 1 - p.weightHi;
    }
}

template <typename SampleType, int NumChannels>
void SubbandReverbEngine<SampleType, NumChannels>::reset() noexcept
{
    stft.reset();
    std::fill (accumulator.begin(), accumulator.end(), Complex {});

    // Only the active resonators can hold sound: the others are cleared when a rebuild brings
    // them back into use. Clearing all 2000 rings would cost a few hundred microseconds more on
    // the audio thread when the reverb is switched on.
    for (int i = 0; i < count; ++i)
        resonators[(size_t) i].clear();
}

template <typename SampleType, int NumChannels>
void SubbandReverbEngine<SampleType, NumChannels>::processHop (Complex* bins, int numBins) noexcept
{
    std::fill (accumulator.begin(), accumulator.end(), Complex {});

    for (int i = 0; i < count; ++i)
    {
        const auto& p = precomputed[(size_t) i];
        if (p.binHiOutOfRange)
            continue;

        // Below the centre of bin 0 the lower neighbour is bin 0's mirror image at the
        // negative frequency, which a real signal makes its complex conjugate.
        const Complex xHi = bins[p.binHi];
        const Complex xLo = p.binLo >= 0 ? bins[p.binLo] : std::conj (xHi);
        const Complex y = resonators[(size_t) i] (xLo + p.weightHi * (xHi - xLo), p);

        accumulator[(size_t) p.binHi] += p.weightHi * y;

        if (p.binLo >= 0)
            accumulator[(size_t) p.binLo] += p.weightLo * y;
        else
            accumulator[0] += std::conj (p.weightLo * y);
    }

    std::copy_n (accumulator.begin(), numBins, bins);
}

template <typename SampleType, int NumChannels>
void SubbandReverbEngine<SampleType, NumChannels>::rebuildResonatorControls (SampleType rt20, SampleType periodMs,
                                                                             SampleType spring, SampleType diffusion,
                                                                             int newCount) noexcept
{
    rt20 = std::isfinite (rt20) ? std::max (rt20, (SampleType) 0.05) : (SampleType) 0.05;
    periodMs = limited (periodMs, (SampleType) 1, (SampleType) 250, (SampleType) 1);
    spring = limited (spring, (SampleType) 0, (SampleType) 1, (SampleType) 0);
    diffusion = limited (diffusion, (SampleType) 0, (SampleType) 2, (SampleType) 0);
    newCount = std::clamp (newCount, 0, maxResonators);
    lastRebuild = { rt20, periodMs, spring, diffusion, newCount };

    // Resonators coming back into use start silent rather than replaying the tail they held
    // when they were switched off.
    for (int i = count; i < newCount; ++i)
        resonators[(size_t) i].clear();

    count = newCount;

    // Each resonator reads and writes about (bins up to 20 kHz) / count bins' worth of
    // spectrum: scale its input so the total level does not depend on the count.
    const SampleType binsUpTo20k = std::max ((SampleType) 0, (SampleType) 20000 * binsPerHz - (SampleType) 0.5);
    spreadScale = std::sqrt (binsUpTo20k / (SampleType) std::max (count, 1));

    std::mt19937 generator (rebuildSeed);

    const SampleType maxPeriod = std::min ((SampleType) 2.5 * periodMs, (SampleType) 500);
    const SampleType D = diffusion;
    const SampleType randomness = 1 - spring;
    const SampleType dbPerSecond = (SampleType) -20 / rt20;
    constexpr int maxTap = ringLength - 1;

    for (int i = 0; i < count; ++i)
    {
        auto& control = controls[(size_t) i];
        auto& p = precomputed[(size_t) i];
        const SampleType f = control.frequencyHz;

        // The fixed, frequency-shaped structure that spring 1 gives (weight, output delay, loop
        // delay, mix angle), and the weight that spring 0 gives.
        SampleType fixedWeight, randomWeight, fixedOutputDelay, fixedLoopDelay, fixedAngle;

        if (f < 4500 && (i % 2) == 1)
        {
            const SampleType F = f / 4500;
            const SampleType Q = (21 - 16 * F) * maxPeriod / (105 - 100 * F);
            fixedWeight = 1 - F * F;
            randomWeight = 1 - f / 20000;
            fixedOutputDelay = Q / 2;
            fixedLoopDelay = Q;
            fixedAngle = D / 2;
        }
        else
        {
            const SampleType G = f / 20000;
            fixedWeight = (SampleType) 0.2 - (SampleType) 0.1 * G;
            randomWeight = 1 - G;
            fixedOutputDelay = (SampleType) 0.05 * maxPeriod * (1 - G);
            fixedLoopDelay = (SampleType) 0.15 * maxPeriod + (SampleType) 0.05 * maxPeriod * (1 - G);
            fixedAngle = D;
        }

        const SampleType u1 = uniform (generator);
        const SampleType u2 = uniform (generator);
        const SampleType T = periodMs * (1 - D * u1);

        control.mixAngle = fixedAngle + (D - fixedAngle) * randomness;
        control.outputDelayMs = fixedOutputDelay + (u2 * T - fixedOutputDelay) * randomness;
        control.loopDelayMs = fixedLoopDelay + (T - fixedLoopDelay) * randomness;
        control.weight = fixedWeight + (randomWeight - fixedWeight) * randomness;
        control.rt20Sec = rt20;

        // Taps in hops of 2 ms. A negative delay (diffusion above 1) falls to the shortest tap, and
        // so does one that is not a number (a damaged setting): held within range before the cast.
        const auto tapOf = [maxTap] (SampleType hops, int shortest) {
            return (int) dsputils::clampedOr (hops, (float) shortest, (float) maxTap, (float) shortest);
        };
        p.outputTap = tapOf (std::round (control.outputDelayMs / 2), 0);
        p.loopTapA = tapOf (std::ceil (control.loopDelayMs / 2), 1);
        p.loopTapB = tapOf (std::ceil ((SampleType) 0.70710677 * control.loopDelayMs / 2), 1);

        p.inputGain = std::sqrt ((SampleType) p.loopTapA) * control.weight * spreadScale;

        // 20 dB of loss per rt20 seconds of loop time, a hop counting as 2 ms at every rate.
        p.loopGainA = std::pow ((SampleType) 10, ((SampleType) p.loopTapA * hopSeconds * dbPerSecond) / 20);
        p.loopGainB = std::pow ((SampleType) 10, ((SampleType) p.loopTapB * hopSeconds * dbPerSecond) / 20);

        p.mixCos = std::cos (control.mixAngle * quarterPi);
        p.mixSin = std::sin (control.mixAngle * quarterPi);
    }
}

template class SubbandReverbEngine<float, 1>;

} // namespace kx
