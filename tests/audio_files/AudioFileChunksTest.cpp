// Audio files from outside whose chunks lie about their sizes and counts, through every way such a
// file comes in: embedded in a host's project state, chosen with Load IR, and as the render
// tool's input. Each is read, or refused for its real reason, at once and in little memory.

#include "AudioFileEntryPoints.h"

#include "common/ChunkedAudioFiles.h"
#include "common/FuzzSupport.h"
#include "common/ResourceMeter.h"

#include <gtest/gtest.h>

using namespace test_support;
using audio_file_entry::EntryPoints;
using audio_file_entry::Outcome;

namespace
{
constexpr int toneFrames = 2300;

/** The tone's file with `chunk` placed before the format chunk (0), before the samples (1) or
    after them (2). */
juce::MemoryBlock withChunk (Container container, FileChunk chunk, int place, std::optional<juce::uint32> containerSize = {})
{
    auto chunks = audioChunks (container, toneFrames);
    chunks.insert (chunks.begin() + place, std::move (chunk));
    return assembleChunks (container, chunks, containerSize);
}

FileChunk claiming (FileChunk chunk, juce::uint32 size)
{
    chunk.claimedSize = size;
    return chunk;
}
} // namespace

// A 9 KB WAV whose bext chunk claimed 2 GB held a host's project load, Load IR and the render tool
// for 10 to 41 seconds and took 4.4 GB: JUCE's WAV reader allocated what the chunk claimed. Before
// the samples, that chunk hides them, and the file is refused naming it; after them, the file reads.
TEST (AudioFileChunks, LyingSizesAndCountsAreReadOrRefusedAtOnceThroughEveryEntryPoint)
{
    using C = Container;
    const auto wav = C::wav, aiff = C::aiff;

    struct Case
    {
        const char* name;
        juce::MemoryBlock image;
        const char* refusal; // empty: every entry point reads the tone (a state only a WAV)
    };

    const Case cases[] = {
        { "bext claiming 0x7fffffff bytes before the samples", withChunk (wav, claiming (metadataChunk (wav, "bext", 4), 0x7fffffffu), 1),
          "\"bext\" chunk gives 2,147,483,647 bytes" },
        { "bext claiming 0x7fffffff bytes after the samples", withChunk (wav, claiming (metadataChunk (wav, "bext", 4), 0x7fffffffu), 2), "" },
        { "smpl claiming 0xffffffff bytes after the samples", withChunk (wav, claiming (metadataChunk (wav, "smpl", 1), 0xffffffffu), 2), "" },
        { "cue of 0xffffffff points", withChunk (wav, metadataChunk (wav, "cue ", 0xffffffffu), 0), "" },
        { "LIST/adtl label running past the end of the file", withChunk (wav, metadataChunk (wav, "adtl", 0x7ffffff0u), 2), "" },
        { "LIST/adtl claiming 0x7fffffff bytes after the samples", withChunk (wav, claiming (metadataChunk (wav, "adtl", 9), 0x7fffffffu), 2), "" },
        { "LIST/INFO entry of 0xfffffff0 bytes", withChunk (wav, metadataChunk (wav, "LIST", 0xfffffff0u), 1), "" },
        { "RIFF size ending before the samples", withChunk (wav, metadataChunk (wav, "JUNK", 4), 1, 40u), "RIFF size" },
        { "an empty JUNK chunk before the samples", withChunk (wav, FileChunk { "JUNK", {}, {} }, 1), "" },
        { "AIFF: COMT of 65535 comments of 65535 bytes", withChunk (aiff, metadataChunk (aiff, "COMT", 0xffffu), 0), "" },
        { "AIFF: MARK of 65535 markers after the samples", withChunk (aiff, metadataChunk (aiff, "MARK", 0xffffu), 2), "" },
        { "AIFF: INST claiming 0x7fffffff bytes before the samples", withChunk (aiff, claiming (metadataChunk (aiff, "INST", 0), 0x7fffffffu), 1),
          "\"INST\" chunk gives 2,147,483,647 bytes" },
        { "AIFF: FORM size ending before the samples", withChunk (aiff, metadataChunk (aiff, "NAME", 4), 1, 40u), "FORM size" },
    };

    EntryPoints entryPoints;
    fuzz_support::Watchdog watchdog (std::chrono::seconds (60));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String refusal (c.refusal);
        const auto isWav = std::memcmp (c.image.getData(), "RIFF", 4) == 0;

        for (const auto& entry : entryPoints.all())
        {
            SCOPED_TRACE (entry.name);
            fuzz_support::setRunningCase (std::string (c.name) + " through " + entry.name);
            watchdog.feed();

            Outcome outcome;
            const auto use = measure ([&] { outcome = entry.read (c.image); });

            EXPECT_LT (use.seconds, 1.0);
            EXPECT_LT (use.peakGrowthBytes, 300 * 1024 * 1024);

            const auto reads = refusal.isEmpty() && (isWav || ! entry.wavOnly);
            EXPECT_EQ (outcome.read, reads) << outcome.reason;

            if (outcome.read)
                EXPECT_TRUE (outcome.holdsTheTone) << "the samples read are not the file's";
            else if (! entry.wavOnly || isWav)
                EXPECT_TRUE (outcome.reason.contains (refusal) && refusal.isNotEmpty()) << outcome.reason;
        }
    }
}
