// Audio files whose structure lies, through every entry point that reads one from outside: a host's
// project state embedding the file as the user's cabinet response, Load IR, and the render
// tool's input. Each case is a valid file of the raw tone with lies put where a reader takes a
// size or a count from the file:
//  - WAV and AIFF: one to three metadata chunks of every kind the readers know (bext, LIST/INFO,
//    LIST/adtl, cue, smpl, inst, acid, Trkn, iXML, axml; MARK, COMT, INST, basc, cate, APPL…)
//    with lying chunk sizes and inner counts, before the format chunk, between it and the
//    samples or after them; sometimes the format, sample or container sizes lie too;
//  - FLAC: metadata blocks of every type with lying lengths and counts (a seek table, Vorbis
//    comments, a cue sheet, a picture…), and a stream information block whose total lies;
//  - Ogg Vorbis: a comment header whose vendor length, comment count and comment lengths lie,
//    and a last page whose position claims hours.
// Every case is read or refused within a second and 300 MB at each entry point (CI runs it under
// AddressSanitizer and UndefinedBehaviorSanitizer with more cases); what is read is finite; a
// refusal says why, and only a file whose audio sizes lie may be called empty.
//
// Reproducible: TONEWICK_AUDIO_FILE_FUZZ_SEED picks the run, TONEWICK_AUDIO_FILE_FUZZ_CASES the
// number of cases, TONEWICK_AUDIO_FILE_FUZZ_CASE=<n> replays case n alone;
// TONEWICK_AUDIO_FILE_FUZZ_VERBOSE=1 lists every case with what each entry point made of it.

#include "AudioFileEntryPoints.h"

#include "common/ChunkedAudioFiles.h"
#include "common/CompressedAudioFiles.h"
#include "common/FuzzSupport.h"
#include "common/ResourceMeter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

using namespace test_support;

namespace
{
using fuzz_support::environmentNumber;

constexpr std::uint64_t defaultRunSeed = 0x61c4a0f5;
constexpr int defaultCaseCount = 400;
constexpr double secondsPerCase = 1.0;
constexpr juce::int64 bytesPerCase = 300 * 1024 * 1024;

struct RunSettings
{
    std::uint64_t seed = (std::uint64_t) environmentNumber ("TONEWICK_AUDIO_FILE_FUZZ_SEED", (std::int64_t) defaultRunSeed);
    int cases = (int) environmentNumber ("TONEWICK_AUDIO_FILE_FUZZ_CASES", defaultCaseCount);
    int onlyCase = (int) environmentNumber ("TONEWICK_AUDIO_FILE_FUZZ_CASE", -1);
    bool verbose = environmentNumber ("TONEWICK_AUDIO_FILE_FUZZ_VERBOSE", 0) != 0;

    bool runs (int n) const { return onlyCase < 0 || n == onlyCase; }
};

struct FuzzCase
{
    std::string description;
    juce::MemoryBlock image;
    bool audioSizesLie = false; // a size or count of the samples themselves lies: "no samples" may be true
};

class Lies
{
public:
    explicit Lies (std::mt19937_64& r) : random (r) {}

    int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }
    bool chance (int oneIn) { return below (oneIn) == 0; }

    /** A 32-bit size or count as a reader might meet it: honest, near honest, near the file's
        end, at a signed or unsigned limit, or anything. */
    juce::uint32 size (juce::uint32 honest, juce::uint32 leftInFile)
    {
        const juce::uint32 values[] = { 0, 1, 3, 8, honest - 1, honest + 1, leftInFile - 1, leftInFile, leftInFile + 1,
                                        0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu, (juce::uint32) random() };
        return values[(size_t) below ((int) std::size (values))];
    }

    /** A count inside a chunk (cue points, markers, comments, loops). */
    juce::uint32 count()
    {
        const juce::uint32 values[] = { 0, 1, 2, 255, 0xffffu, 0x10000u, 0x7fffffffu, 0xffffffffu, (juce::uint32) random() };
        return values[(size_t) below ((int) std::size (values))];
    }

    std::mt19937_64& random;
};

std::string hex (juce::uint64 value)
{
    return "0x" + juce::String::toHexString ((juce::int64) value).toStdString();
}

FuzzCase chunkCase (Lies& lies, Container container)
{
    FuzzCase c;
    const auto aiff = container == Container::aiff;
    auto chunks = audioChunks (container, 1 + lies.below (4000));
    const auto& kinds = aiff ? aiffMetadataKinds : wavMetadataKinds;
    c.description = aiff ? "AIFF" : "WAV";

    for (int n = 1 + lies.below (3); n > 0; --n)
    {
        const auto& kind = kinds[(size_t) lies.below ((int) kinds.size())];
        const auto count = lies.count();
        auto chunk = metadataChunk (container, kind, count);
        const auto place = lies.below ((int) chunks.size() + 1);
        c.description += ", " + kind + " (count " + hex (count);

        if (lies.chance (2))
        {
            chunk.claimedSize = lies.size ((juce::uint32) chunk.body.getSize(), 4096);
            c.description += ", size " + hex (*chunk.claimedSize);
        }

        c.description += ") at " + std::to_string (place);
        chunks.insert (chunks.begin() + place, std::move (chunk));
    }

    // Now and then the audio's own sizes lie as well.
    for (auto& chunk : chunks)
    {
        const auto isAudio = chunk.id == "fmt " || chunk.id == "data" || chunk.id == "COMM" || chunk.id == "SSND";

        if (isAudio && lies.chance (10))
        {
            chunk.claimedSize = lies.size ((juce::uint32) chunk.body.getSize(), (juce::uint32) chunk.body.getSize());
            c.description += ", " + chunk.id + " size " + hex (*chunk.claimedSize);
            c.audioSizesLie = true;
        }
    }

    std::optional<juce::uint32> containerSize;
    if (lies.chance (10))
    {
        containerSize = lies.size (4096, 4096);
        c.description += std::string (aiff ? ", FORM" : ", RIFF") + " size " + hex (*containerSize);
        c.audioSizesLie = true;
    }

    c.image = assembleChunks (container, chunks, containerSize);
    return c;
}

FuzzCase flacCase (Lies& lies)
{
    FuzzCase c;
    c.description = "FLAC";
    juce::FlacAudioFormat flac;
    const auto tone = encodeTone (flac, 1 + lies.below (20000));

    std::vector<FlacBlock> blocks;

    for (int n = 1 + lies.below (3); n > 0; --n)
    {
        const auto count = lies.count();
        FlacBlock block;
        block.type = 1 + lies.below (7); // padding … picture, and one the reader does not know
        ChunkBody b (block.type == 4 ? Container::wav : Container::aiff); // big-endian, apart from the comments

        switch (block.type)
        {
            case 1: b.zeros (64); break;
            case 2: b.text ("appl").text ("application data"); break;
            case 3: b.u32 (0).u32 (0).u32 (0).u32 (count).u16 (4096); break; // one seek point
            case 4: b.u32 (count).text ("vendor").u32 (count).u32 (5).text ("A=bcd"); break;
            case 5: b.zeros (128 + 8 + 1 + 258).u8 ((int) count); break; // catalogue, lead-in, CD flag, reserved, track count
            case 6: b.u32 (3).u32 (count).text ("png").u32 (count).text ("desc").zeros (16).u32 (count).text ("data"); break;
            default: block.type = 7 + lies.below (120); b.text ("unknown"); break;
        }

        block.body = b.block();
        c.description += ", block " + std::to_string (block.type) + " (count " + hex (count);

        if (lies.chance (2))
        {
            block.claimedLength = lies.size ((juce::uint32) block.body.getSize(), 4096) & 0xffffff;
            c.description += ", length " + hex (*block.claimedLength);
        }

        c.description += ")";
        blocks.push_back (std::move (block));
    }

    std::function<void (juce::uint8*)> editInfo;

    if (lies.chance (4))
    {
        const juce::uint64 totals[] = { 0, 1, 0xfffffffffull, 0x100000001ull, lies.random() & 0xfffffffffull };
        const auto total = totals[(size_t) lies.below ((int) std::size (totals))];
        editInfo = [total] (juce::uint8* info) { setFlacTotalFrames (info, total); };
        c.description += ", total frames " + hex (total);
        c.audioSizesLie = true;
    }

    c.image = withFlacBlocks (tone, blocks, editInfo);
    return c;
}

FuzzCase oggCase (Lies& lies)
{
    FuzzCase c;
    c.description = "Ogg Vorbis";
    juce::OggVorbisAudioFormat ogg;
    const auto tone = encodeTone (ogg, 1 + lies.below (20000));

    const auto vendorLength = lies.chance (2) ? lies.size (6, 64) : 6u;
    const auto count = lies.chance (2) ? lies.count() : 1u;
    const auto commentLength = lies.chance (2) ? lies.size (5, 64) : 5u;
    const auto comment = vorbisCommentHeader (vendorLength, "vendor", count, { { commentLength, "A=bcd" } });
    c.description += ", comment header: vendor length " + hex (vendorLength) + ", " + hex (count) + " comments, the first "
                     + hex (commentLength) + " long";

    std::optional<juce::int64> lastPosition;
    if (lies.chance (3))
    {
        const juce::int64 positions[] = { 0, 1, -1, (juce::int64) 1 << 40, ((juce::int64) 1 << 32) + 7, (juce::int64) (lies.random() >> 1) };
        lastPosition = positions[(size_t) lies.below ((int) std::size (positions))];
        c.description += ", last position " + std::to_string (*lastPosition);
        c.audioSizesLie = true;
    }

    c.image = rewriteOgg (tone, [&] (int packet, std::vector<juce::uint8>& bytes) { if (packet == 1) bytes = comment; },
                          lastPosition);
    return c;
}

FuzzCase makeCase (int n, std::mt19937_64& random)
{
    Lies lies (random);

    switch (n % 4)
    {
        case 0: return chunkCase (lies, Container::wav);
        case 1: return chunkCase (lies, Container::aiff);
        case 2: return flacCase (lies);
        default: return oggCase (lies);
    }
}

bool saysEmpty (const juce::String& reason)
{
    return reason.containsIgnoreCase ("holds no samples") || reason.containsIgnoreCase ("holds no audio");
}
} // namespace

TEST (AudioFileChunkFuzz, LyingSizesAndCountsAreReadOrRefusedWithinASecondAnd300MegabytesAtEveryEntryPoint)
{
    const RunSettings run;
    fuzz_support::reportRunningCaseOnDeath ("Audio file fuzz");
    std::cout << "[ fuzz     ] seed " << run.seed << ", " << run.cases << " cases" << std::endl;

    audio_file_entry::EntryPoints entryPoints;
    fuzz_support::Watchdog watchdog (std::chrono::seconds (60));
    double slowest = 0.0;
    juce::int64 largest = 0;

    for (int n = 0; n < run.cases; ++n)
    {
        if (! run.runs (n))
            continue;

        std::mt19937_64 random (run.seed * 0x9E3779B97F4A7C15ull + (std::uint64_t) n);
        const auto c = makeCase (n, random);
        const auto description = "case " + std::to_string (n) + ": " + c.description;

        for (const auto& entry : entryPoints.all())
        {
            fuzz_support::setRunningCase ("seed " + std::to_string (run.seed) + ", " + description + ", through " + entry.name);
            SCOPED_TRACE (fuzz_support::runningCase);
            watchdog.feed();

            audio_file_entry::Outcome outcome;
            const auto use = measure ([&] { outcome = entry.read (c.image); });
            slowest = juce::jmax (slowest, use.seconds);
            largest = juce::jmax (largest, use.peakGrowthBytes);

            if (run.verbose)
                std::cout << description << " through " << entry.name << ": " << juce::String (use.seconds * 1000.0, 1) << " ms, "
                          << use.peakGrowthBytes / 1024 << " KB: "
                          << (outcome.read ? juce::String ("read") : "refused: " + outcome.reason.trim()) << std::endl;

            EXPECT_LT (use.seconds, secondsPerCase);
            EXPECT_LT (use.peakGrowthBytes, bytesPerCase);
            EXPECT_TRUE (outcome.finite);

            if (! outcome.read)
            {
                EXPECT_TRUE (outcome.reason.isNotEmpty());
                EXPECT_TRUE (c.audioSizesLie || ! saysEmpty (outcome.reason)) << outcome.reason;
            }
        }

        if (testing::Test::HasFailure())
            break;
    }

    std::cout << "[ fuzz     ] slowest entry " << juce::String (slowest * 1000.0, 1) << " ms, largest peak growth "
              << largest / (1024 * 1024) << " MB" << std::endl;
}
