// How fast the archive serves its assets: opening (index decipher and map build) and getBytes
// (copy and decipher one payload), with and without CRC verification.
#include <benchmark/benchmark.h>

#include "nimbleworks/packedassets/PackedAssetSource.h"
#include "nimbleworks/packedassets/PackedAssetWriter.h"

#include <random>
#include <string>

namespace
{
// Packing and opening both call this, so they get the same bytes: 1, 4, 7 and so on, wrapping
// modulo 256.
nw::packedassets::Key benchKey()
{
    nw::packedassets::Key key {};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = std::uint8_t (3 * i + 1);
    return key;
}

// Packs count entries of payloadSize bytes, named by index from 0. The fixed seed repeats the same
// payloads on each run. getBytes asks for index 2, so it needs a count of at least 3.
std::vector<std::uint8_t> archiveOf (int count, std::size_t payloadSize)
{
    std::mt19937 rng (7);
    std::vector<nw::packedassets::InputEntry> entries;
    for (int i = 0; i < count; ++i)
    {
        nw::packedassets::InputEntry entry { "skin/knob_frame_" + std::to_string (i) + ".png", std::vector<std::uint8_t> (payloadSize) };
        for (auto& b : entry.bytes)
            b = std::uint8_t (rng());
        entries.push_back (std::move (entry));
    }
    return nw::packedassets::pack (entries, benchKey());
}

void openArchive (benchmark::State& state)
{
    // Payloads of 16 bytes leave the entry count as what varies the cost. The source's destruction
    // is timed along with its construction.
    const auto archive = archiveOf ((int) state.range (0), 16);
    for (auto _ : state)
    {
        nw::packedassets::PackedAssetSource source (archive, benchKey(), false);
        benchmark::DoNotOptimize (source.isValid());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}

void getBytes (benchmark::State& state)
{
    const auto size = (std::size_t) state.range (0);
    const bool verify = state.range (1) != 0;
    const auto archive = archiveOf (4, size);
    // Built once before the loop, so opening stays out of the figure.
    const nw::packedassets::PackedAssetSource source (archive, benchKey(), verify);

    for (auto _ : state)
        benchmark::DoNotOptimize (source.getBytes ("skin/knob_frame_2.png"));

    state.SetBytesProcessed (state.iterations() * (std::int64_t) size);
}
} // namespace

BENCHMARK (openArchive)->Arg (100)->Arg (2000);
// Six runs: 4 KiB, 256 KiB and 4 MiB, each without and with verification.
BENCHMARK (getBytes)->ArgsProduct ({ { 4 << 10, 256 << 10, 4 << 20 }, { 0, 1 } });
