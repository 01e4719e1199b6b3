// Cabinet cost per block: each compiled-in response format and a one-second custom response,
// mono and stereo. Responses are decaying noise of the compiled-in formats' lengths and rates.
#include "Tonewick_core/cabinet/CabProcessor.h"
#include "common/BenchSignals.h"

#include <benchmark/benchmark.h>

namespace
{
/** Noise decaying by 1/e every decaySeconds; slow enough that no sample falls to the -80 dB
    trimming threshold, so the convolution runs the full length. */
juce::AudioBuffer<float> decayingNoise (int length, double rate, double decaySeconds)
{
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (1, length);
    const auto decay = (float) (rate * decaySeconds);
    for (int n = 0; n < length; ++n)
        buffer.setSample (0, n, (random.nextFloat() < 0.5f ? -1.0f : 1.0f) * (0.5f + 0.5f * random.nextFloat())
                                    * std::exp (-(float) n / decay));
    return buffer;
}

struct Responses
{
    Responses()
    {
        using bench_support::makeWavImage;
        images.push_back (makeWavImage (decayingNoise (19200, 96000.0, 0.05), 96000.0, 32));
        images.push_back (makeWavImage (decayingNoise (8192, 48000.0, 0.05), 48000.0, 24));
        images.push_back (makeWavImage (decayingNoise (19200, 96000.0, 0.05), 96000.0, 24));
        for (const auto& image : images)
            config.addIR (static_cast<const char*> (image.getData()), (int) image.getSize());
    }

    std::vector<juce::MemoryBlock> images;
    CabConfig config;
};

void cabinetBlock (benchmark::State& state)
{
    static Responses responses;
    const auto index = (int) state.range (0);
    const auto channels = (int) state.range (1);
    const auto hostRate = (double) state.range (2);
    constexpr int blockSize = 128;

    CabProcessor cab (responses.config);
    if (index == CabProcessor::customCabinet)
    {
        auto custom = decayingNoise (192000, 192000.0, 0.2);
        cab.setCustomImpulseResponse (cab.normaliseInpulseResponse (custom, 192000.0, false, false));
    }
    cab.setSelectedImpulseResponse (index, true);
    cab.prepareToPlay (hostRate, blockSize);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::Random random (7);
    bench_support::fillNoise (buffer, random);
    const auto input = buffer;
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        cab.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto blockSeconds = blockSize / hostRate;
    state.counters["responseSamples"] = cab.getEngine (0).getCurrentResponseLength();
    // Share of the block's duration spent processing it.
    state.counters["cpuShare"] = benchmark::Counter (blockSeconds, benchmark::Counter::kIsIterationInvariantRate
                                                                        | benchmark::Counter::kInvert);
}
} // namespace

// Arguments: cabinet index (0, 3, 4 compiled-in; 2 custom, 1 s at 192 kHz), channels, host rate.
BENCHMARK (cabinetBlock)
    ->ArgNames ({ "cabinet", "channels", "rate" })
    ->ArgsProduct ({ { 0, 3, 4, 2 }, { 1, 2 }, { 48000 } })
    ->Args ({ 2, 1, 192000 })
    ->Args ({ 2, 2, 192000 })
    ->Unit (benchmark::kMicrosecond);
