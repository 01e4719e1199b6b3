// CPU cost of the room reverb module: one second of stereo audio per iteration, so 10 ms per
// iteration is 1 % of one core; by host block size and rate, with a 1.05 s stereo response at
// 96 kHz like the edition's. Also the cost of a preparation (a new convolution).
#include <benchmark/benchmark.h>
#include "KX_dsp_modules/room_reverb/RoomReverbProcessor.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
class BenchRoom : public kx::RoomReverbConfigBase
{
public:
    BenchRoom()
    {
        juce::AudioBuffer<float> response (2, 100800);
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < response.getNumSamples(); ++i)
                response.setSample (ch, i, (random.nextFloat() - 0.5f) * std::exp (-i / 15000.0f));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 96000.0, 2, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (response, 0, response.getNumSamples());
    }

    const char* getIrData() const override { return static_cast<const char*> (bytes.getData()); }
    int getIrSize() const override { return (int) bytes.getSize(); }
    double getIrSampleRate() const override { return 96000.0; }
    juce::String getDisplayName() const override { return "Bench Room"; }
    float getDefaultPreDelayMs() const override { return 8.1f; }
    bool getDefaultPolarityInvert() const override { return false; }
    float getDefaultWetEndpointDB() const override { return 3.0f; }
    float getDefaultWetSkew() const override { return 0.9f; }
    float getDefaultDryEndpointDB() const override { return -6.0f; }
    float getDefaultDrySkew() const override { return 1.72f; }
    float getDefaultCrossfeedPercent() const override { return 95.0f; }
    float getDefaultWetTrimDB() const override { return 5.2f; }

private:
    juce::MemoryBlock bytes;
};

struct Room
{
    Room()
    {
        state.preDelayMs = 8.1f;
        state.wetEndpointDb = 3.0f;
        state.wetSkew = 0.9f;
        state.dryEndpointDb = -6.0f;
        state.drySkew = 1.72f;
        state.crossfeedPercent = 95.0f;
        state.wetTrimDb = 5.2f;
        state.monoInput = false;
    }

    juce::AudioParameterFloat room { "Room", "Room", { 0.0f, 1.0f }, 0.5f };
    kx::RoomReverbState state;
    kx::RoomReverbProcessor module { room, state, std::make_unique<BenchRoom>() };
};

// Arguments: host sample rate, block size.
void oneSecondOfAudio (benchmark::State& benchState)
{
    const auto rate = (double) benchState.range (0);
    const auto blockSize = (int) benchState.range (1);

    Room r;
    r.module.prepareToPlay (rate, blockSize);
    for (int i = 0; i < 200 && ! r.module.isImpulseResponseInstalled(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    const auto blocksPerSecond = (int) std::ceil (rate / blockSize);

    for (auto _ : benchState)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            r.module.processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// What every preparation costs: decoding nothing, but resampling the response and building a
// new convolution (which JUCE does inside prepare when the response is handed over first).
void prepare (benchmark::State& benchState)
{
    const auto rate = (double) benchState.range (0);
    Room r;
    for (auto _ : benchState)
    {
        r.module.prepareToPlay (rate, 256);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (oneSecondOfAudio)
    ->ArgNames ({ "rate", "block" })
    ->Args ({ 48000, 32 })
    ->Args ({ 48000, 64 })
    ->Args ({ 48000, 256 })
    ->Args ({ 48000, 2048 })
    ->Args ({ 96000, 32 })
    ->Args ({ 96000, 64 })
    ->Args ({ 96000, 256 })
    ->Args ({ 96000, 2048 })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (prepare)->ArgName ("rate")->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
