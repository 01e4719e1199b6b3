// Cost of the windowed-sinc resampler per 512-sample host block in each direction, and the
// quality of a 48 -> 96 -> 48 kHz (and 44.1 kHz) round trip: SNR and THD+N of sines at -6 dBFS.
#include <benchmark/benchmark.h>

#include "KX_dsp_modules/resampler/AudioResampler.h"
#include "common/BenchSignals.h"

#include <chrono>
#include <cmath>

using Resampler = KorvaneDigital::DefaultAudioResampler;

namespace
{
constexpr int blockSize = 512;
constexpr double modelRate = 96000.0;
constexpr int channels = 2;

/** Times one direction per block with the manual clock; the other direction runs untimed so
    the stream stays valid. */
void resamplerBlock (benchmark::State& state, bool timeUp)
{
    const auto hostRate = (double) state.range (0);
    Resampler resampler;
    resampler.prepareToPlay (blockSize, hostRate, modelRate, channels);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::Random random (1);

    for (auto _ : state)
    {
        bench_support::fillNoise (buffer, random);
        juce::dsp::AudioBlock<float> block (buffer);

        const auto t0 = std::chrono::steady_clock::now();
        auto up = resampler.processSamplesUp (block);
        const auto t1 = std::chrono::steady_clock::now();
        resampler.processSamplesDown (block);
        const auto t2 = std::chrono::steady_clock::now();

        benchmark::DoNotOptimize (up.getChannelPointer (0));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.SetIterationTime (std::chrono::duration<double> (timeUp ? t1 - t0 : t2 - t1).count());
    }

    state.SetLabel (juce::String (hostRate / 1000.0, 1).toStdString() + " kHz host, stereo");
}

void BM_ResamplerUp (benchmark::State& state) { resamplerBlock (state, true); }
void BM_ResamplerDown (benchmark::State& state) { resamplerBlock (state, false); }

BENCHMARK (BM_ResamplerUp)->Arg (44100)->Arg (48000)->Arg (192000)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ResamplerDown)->Arg (44100)->Arg (48000)->Arg (192000)->UseManualTime()->Unit (benchmark::kMicrosecond);

constexpr double amplitude = 0.5011872336; // -6 dBFS
constexpr int analysisStart = 4800;

/** One second of a -6 dBFS sine through a host -> 96 kHz -> host round trip. */
std::vector<double> roundTripSine (double frequency, double qualityRate)
{
    const auto qualitySamples = (int) qualityRate;
    Resampler resampler;
    resampler.prepareToPlay (blockSize, qualityRate, modelRate, 1);
    const auto omega = juce::MathConstants<double>::twoPi * frequency / qualityRate;

    std::vector<double> output;
    juce::AudioBuffer<float> buffer (1, blockSize);
    for (int start = 0; start < qualitySamples; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, (float) (amplitude * std::sin (omega * (start + i))));
        juce::dsp::AudioBlock<float> block (buffer);
        resampler.processSamplesUp (block);
        resampler.processSamplesDown (block);
        for (int i = 0; i < blockSize; ++i)
            output.push_back (buffer.getSample (0, i));
    }
    return output;
}

/** Least-squares sine of the given frequency: output ~ a cos(wn) + b sin(wn). */
std::pair<double, double> fitSine (const std::vector<double>& y, double omega)
{
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (int n = analysisStart; n < (int) y.size(); ++n)
    {
        const auto c = std::cos (omega * n), s = std::sin (omega * n);
        cc += c * c; ss += s * s; cs += c * s;
        yc += y[(size_t) n] * c; ys += y[(size_t) n] * s;
    }
    const auto det = cc * ss - cs * cs;
    return { (yc * ss - ys * cs) / det, (ys * cc - yc * cs) / det };
}

/** The round trip's delay in host samples at low frequencies: the resampler's 7 samples plus
    the low-pass's group delay, measured from the phase of a 100 Hz sine. */
double lowFrequencyDelay (double qualityRate)
{
    const auto omega = juce::MathConstants<double>::twoPi * 100.0 / qualityRate;
    const auto [a, b] = fitSine (roundTripSine (100.0, qualityRate), omega);
    return -std::atan2 (a, b) / omega; // A sin (w (n - D)) = A sin (wn) cos (wD) - A cos (wn) sin (wD)
}

/** snr_db: the input delayed by the low-frequency delay against everything else in the output
    (pass-band droop and phase spread included). thdn_db: what is left after removing the
    best-fitting sine of the test frequency (distortion, aliasing, noise). gain_db: level of
    that sine. */
void BM_RoundTripQuality (benchmark::State& state)
{
    const auto frequency = (double) state.range (0);
    const auto qualityRate = (double) state.range (1);
    const auto qualitySamples = (int) qualityRate;
    static const double delay48 = lowFrequencyDelay (48000.0), delay44 = lowFrequencyDelay (44100.0);
    const auto delay = qualityRate == 48000.0 ? delay48 : delay44;
    const auto omega = juce::MathConstants<double>::twoPi * frequency / qualityRate;

    double snrDb = 0.0, thdnDb = 0.0, gainDb = 0.0;

    for (auto _ : state)
    {
        const auto output = roundTripSine (frequency, qualityRate);
        const auto [a, b] = fitSine (output, omega);

        double signal = 0, error = 0, residual = 0, fitted = 0;
        for (int n = analysisStart; n < qualitySamples; ++n)
        {
            const auto reference = amplitude * std::sin (omega * (n - delay));
            const auto fit = a * std::cos (omega * n) + b * std::sin (omega * n);
            const auto y = output[(size_t) n];
            signal += reference * reference;
            error += (y - reference) * (y - reference);
            fitted += fit * fit;
            residual += (y - fit) * (y - fit);
        }

        snrDb = 10.0 * std::log10 (signal / std::max (error, 1.0e-30));
        thdnDb = 10.0 * std::log10 (std::max (residual, 1.0e-30) / fitted);
        gainDb = 10.0 * std::log10 (fitted / signal);
        benchmark::DoNotOptimize (snrDb);
    }

    state.counters["snr_db"] = snrDb;
    state.counters["thdn_db"] = thdnDb;
    state.counters["gain_db"] = gainDb;
    state.counters["delay_samples"] = delay;
}

BENCHMARK (BM_RoundTripQuality)
    ->ArgsProduct ({ { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 18000, 20000 }, { 48000, 44100 } })
    ->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
