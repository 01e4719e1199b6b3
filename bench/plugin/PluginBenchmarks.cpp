// What the whole plug-in costs on this machine: the product processor's block function in
// process (no plug-in wrapper), as a real-time factor (CPU time / audio time), and the share of
// each module of the chain in the same settings.
//
//   build/bench/plugin/PluginBenchmarks --benchmark_counters_tabular=true
//
// WholeProcessor: args are sample rate, block length, channels (1: mono in and out, 2: stereo),
// power (1 on, 0 off) and "DSP-Quality" (0 Normal, 1 High). In stereo both sides get the same
// signal, as from a mono guitar track: the amplifier, pedal and speaker drive then run one
// channel and copy it. WholeProcessorDifferingSides: stereo with the right side 0.7 times the
// left, so every module runs both channels. Counter "cpu%" is the real-time
// factor in percent (this thread's CPU time over the audio time; 5 means 5 % of one core). The
// copy of each input block into the buffer is included; it costs well under 0.1 %.
//
// ModuleBreakdown: the same settings, power on. The graph's module processors, prepared by the
// processor, are run one by one in the graph's order on one block (the output of each feeds the
// next, as in the graph), each timed with the monotonic clock (this thread's CPU clock costs a
// system call of about 1.5 us here, too much per module). Counters give each module's time per
// audio time in percent. "whole%" is the whole processor, timed first over two seconds of audio
// (not interleaved with the modules: that doubles the working set and slows both), and
// "blockPath%" the rest of it (gate, meters, gains, dry path, JUCE's graph): whole minus the
// modules, within the noise of a shared machine (about +-1 %).
//
// BlockTimes: the same settings, power on; every block timed on its own, with this thread's
// CPU clock (what the block cost, whatever else the machine ran) and the monotonic clock (what a
// host would see, preemptions included). Counters give percentiles of the block time as a share
// of the block's duration: "cpuP99%" is the 99th percentile of the CPU time, 25 meaning a
// quarter of the time the block's audio lasts. "asOne" (all three) counts the modules still
// running two equal channels as one at the end. Twenty seconds of audio per run, so a spike that
// comes once per long partition (every 85 ms at 48 kHz) is seen a few hundred times.
//
// The amplifier's 40-unit network runs at 96 kHz whatever the host rate, so its share barely
// falls with the rate; the cabinet and room reverb run our partitioned convolution on FFTW.
#include <benchmark/benchmark.h>

#include "KX_dsp_modules/od_pedal/OdPedalProcessor.h"
#include "TonewickProcessor.h"
#include "Tonewick_core/amp/AmpProcessor.h"
#include "Tonewick_core/vorlex/Vorlex1Processor.h"
#include "common/BenchSignals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace
{
/** Per-thread CPU time: a system call here (about 1.5 us), so only used around whole loops. */
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** Monotonic wall-clock time, cheap enough (about 30 ns) to time one module's block. */
double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** Two seconds of plucked notes with harmonics, looped: the skip gate stays open, so every module
    works all the time (the worst case). */
bench_support::LoopingSignal guitarLikeSignal (double rate, bool differingSides = false)
{
    const auto length = (int) (2.0 * rate);
    const auto noteLength = length / 4;

    return { differingSides ? 2 : 1, length, [rate, noteLength] (int channel, int i) {
                const double notes[] = { 82.4, 110.0, 146.8, 196.0 };
                const auto t = (double) (i % noteLength) / rate;
                const auto f = notes[i / noteLength % 4];
                double v = 0.0;
                for (int h = 1; h <= 6; ++h)
                    v += std::sin (2.0 * juce::MathConstants<double>::pi * f * h * t) / h;
                return (float) ((channel == 0 ? 0.3 : 0.21) * std::exp (-2.0 * t) * v);
            } };
}

/** How many modules run two equal channels as one at the end of a run (amplifier, pedal and
    speaker drive: 3 while a stereo input's sides have stayed equal). */
int modulesRunningChannelsAsOne (TonewickProcessor& processor)
{
    int count = 0;
    for (auto* node : processor.getGraph().graph.getNodes())
    {
        auto* module = node->getProcessor();
        if (auto* amp = dynamic_cast<AmpProcessor*> (module))
            count += amp->areChannelsInStep() ? 1 : 0;
        else if (auto* drive = dynamic_cast<Vorlex1Processor*> (module))
            count += drive->areChannelsInStep() ? 1 : 0;
        else if (auto* pedal = dynamic_cast<kx::OdPedalProcessor<12>*> (module))
            count += pedal->areChannelsInStep() ? 1 : 0;
    }
    return count;
}

/** A processor as a host would run it in the given settings, with its input signal. */
struct Rig
{
    Rig (double rate, int blockSize, int channels, bool powerOn, bool highQuality, bool differingSides = false)
        : signal (guitarLikeSignal (rate, differingSides)), buffer (channels, blockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        processor.setBusesLayout (layout);
        processor.setMonoOn (channels == 1);
        processor.setUltraQualityOn (highQuality);

        if (auto* power = processor.parameters.getParameter (PLUGIN_BYPASS_INVERSE_ID.getParamID()))
            power->setValueNotifyingHost (powerOn ? 1.0f : 0.0f);

        processor.prepareToPlay (rate, blockSize);

        // Settle: the graph's buffers, the models' first blocks.
        for (int i = 0; i < 20; ++i)
            processNextBlock();
    }

    void fillNextBlock() { signal.next (buffer); }

    void processNextBlock()
    {
        fillNextBlock();
        processor.processBlock (buffer, midi);
    }

    TonewickProcessor processor;
    bench_support::LoopingSignal signal;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

/** Runs the rig's blocks for the benchmark's loop; counters: the real-time factor in percent and
    how many modules still run equal channels as one. */
void runWholeProcessor (benchmark::State& state, Rig& rig, double rate, int blockSize)
{
    const auto start = threadCpuSeconds();
    for (auto _ : state)
    {
        rig.processNextBlock();
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }
    const auto cpuSeconds = threadCpuSeconds() - start;

    state.counters["cpu%"] = 100.0 * cpuSeconds / ((double) state.iterations() * blockSize / rate);
    state.counters["asOne"] = modulesRunningChannelsAsOne (rig.processor);
}

void WholeProcessor (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    Rig rig (rate, blockSize, (int) state.range (2), state.range (3) != 0, state.range (4) != 0);
    runWholeProcessor (state, rig, rate, blockSize);
}

void WholeProcessorDifferingSides (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    Rig rig (rate, blockSize, 2, true, state.range (2) != 0, true);
    runWholeProcessor (state, rig, rate, blockSize);
}

/** The graph's modules from input to output, following each node's first outgoing connection. */
std::vector<juce::AudioProcessorGraph::Node*> chainOf (juce::AudioProcessorGraph& graph)
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    juce::AudioProcessorGraph::Node* current = nullptr;

    for (auto* node : graph.getNodes())
        if (auto* io = dynamic_cast<IO*> (node->getProcessor()); io != nullptr && io->getType() == IO::audioInputNode)
            current = node;

    std::vector<juce::AudioProcessorGraph::Node*> chain;

    while (current != nullptr)
    {
        juce::AudioProcessorGraph::Node* next = nullptr;
        for (const auto& c : graph.getConnections())
            if (c.source.nodeID == current->nodeID)
            {
                next = graph.getNodeForId (c.destination.nodeID);
                break;
            }

        if (next == nullptr || dynamic_cast<IO*> (next->getProcessor()) != nullptr || chain.size() > 64)
            break;

        chain.push_back (next);
        current = next;
    }
    return chain;
}

void ModuleBreakdown (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    Rig rig (rate, blockSize, (int) state.range (2), true, state.range (3) != 0);

    const auto chain = chainOf (rig.processor.getGraph().graph);
    std::vector<double> moduleSeconds (chain.size(), 0.0);
    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;

    // First the whole processor over two seconds of audio, for the block path's share. Running
    // it interleaved with the modules below would double the working set and slow both.
    const auto wholeBlocks = juce::jmax (1, (int) (2.0 * rate / blockSize));
    const auto wholeStart = threadCpuSeconds();
    for (int b = 0; b < wholeBlocks; ++b)
        rig.processNextBlock();
    const auto wholeShare = (threadCpuSeconds() - wholeStart) / (wholeBlocks * blockSize / rate);

    for (auto _ : state)
    {
        rig.fillNextBlock();
        for (int c = 0; c < 2; ++c)
            work.copyFrom (c, 0, rig.buffer, juce::jmin (c, rig.buffer.getNumChannels() - 1), 0, blockSize);

        for (size_t m = 0; m < chain.size(); ++m)
        {
            auto* module = chain[m]->getProcessor();
            const auto channels = juce::jlimit (1, 2, juce::jmax (module->getTotalNumInputChannels(), module->getTotalNumOutputChannels()));
            juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), channels, blockSize);

            const auto start = wallSeconds();
            module->processBlock (view, midi);
            moduleSeconds[m] += wallSeconds() - start;
        }
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }

    const auto audioSeconds = (double) state.iterations() * blockSize / rate;
    double modulesTotal = 0.0;
    std::map<std::string, int> seen;

    for (size_t m = 0; m < chain.size(); ++m)
    {
        auto name = chain[m]->getProcessor()->getName().toStdString();
        if (name.empty())
            name = "node" + std::to_string (m);
        if (seen[name]++ > 0)
            name += std::to_string (seen[name]);

        state.counters[name + "%"] = 100.0 * moduleSeconds[m] / audioSeconds;
        modulesTotal += moduleSeconds[m];
    }

    state.counters["whole%"] = 100.0 * wholeShare;
    state.counters["blockPath%"] = 100.0 * (wholeShare - modulesTotal / audioSeconds);
}

/** The value below which `fraction` of the values lie (nearest rank). */
double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    const auto rank = (size_t) std::min ((double) values.size() - 1.0, std::ceil (fraction * (double) values.size()) - 1.0);
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) rank, values.end());
    return values[rank];
}

void BlockTimes (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    Rig rig (rate, blockSize, (int) state.range (2), true, state.range (3) != 0);

    const auto blocksPerRun = (size_t) (20.0 * rate / blockSize);
    std::vector<double> cpu, wall;
    cpu.reserve (blocksPerRun);
    wall.reserve (blocksPerRun);

    for (auto _ : state)
    {
        cpu.clear();
        wall.clear();
        for (size_t b = 0; b < blocksPerRun; ++b)
        {
            rig.fillNextBlock();
            const auto cpuStart = threadCpuSeconds();
            const auto wallStart = wallSeconds();
            rig.processor.processBlock (rig.buffer, rig.midi);
            wall.push_back (wallSeconds() - wallStart);
            cpu.push_back (threadCpuSeconds() - cpuStart);
        }
        benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
    }

    const auto blockSeconds = blockSize / rate;
    const auto share = [blockSeconds] (double seconds) { return 100.0 * seconds / blockSeconds; };
    state.counters["cpuP50%"] = share (percentile (cpu, 0.5));
    state.counters["cpuP99%"] = share (percentile (cpu, 0.99));
    state.counters["cpuP99.9%"] = share (percentile (cpu, 0.999));
    state.counters["cpuMax%"] = share (*std::max_element (cpu.begin(), cpu.end()));
    state.counters["wallP50%"] = share (percentile (wall, 0.5));
    state.counters["wallP99%"] = share (percentile (wall, 0.99));
    state.counters["asOne"] = modulesRunningChannelsAsOne (rig.processor);
}

void wholeProcessorArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "block", "ch", "power", "high" });
    for (const int rate : { 44100, 48000, 96000 })
        for (const int block : { 64, 128, 512 })
            for (const int channels : { 1, 2 })
                for (const int power : { 1, 0 })
                    for (const int high : { 0, 1 })
                        b->Args ({ rate, block, channels, power, high });
}

void breakdownArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "block", "ch", "high" });
    for (const int rate : { 44100, 48000, 96000 })
        for (const int block : { 64, 128, 512 })
            for (const int channels : { 1, 2 })
                for (const int high : { 0, 1 })
                    b->Args ({ rate, block, channels, high });
}
} // namespace

BENCHMARK (WholeProcessor)->Apply (wholeProcessorArguments)->Unit (benchmark::kMicrosecond);
BENCHMARK (WholeProcessorDifferingSides)->ArgNames ({ "rate", "block", "high" })
    ->ArgsProduct ({ { 48000, 96000 }, { 128 }, { 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK (ModuleBreakdown)->Apply (breakdownArguments)->Unit (benchmark::kMicrosecond);
BENCHMARK (BlockTimes)->ArgNames ({ "rate", "block", "ch", "high" })
    ->ArgsProduct ({ { 48000, 96000 }, { 128 }, { 1, 2 }, { 1 } })
    ->Iterations (1)->Unit (benchmark::kMillisecond);
