#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace state_fuzz
{
/** One state to feed to a processor, with what was done to make it, for the failure message. */
struct FuzzedState
{
    juce::MemoryBlock data;
    juce::String description;
    /** A state the loader must refuse whole: the processor's state stays byte for byte. */
    bool mustChangeNothing = false;
};

/** Turns real saved plug-in states into hostile ones: random bytes, damaged binary containers,
    and XML-level edits (hostile attribute values, removed, duplicated and renamed elements,
    corrupted base-64 blocks, embedded audio at extreme sample rates) re-encoded as a valid
    container, so the loader's own checks are reached; deeply nested and foreign documents.

    Case n depends only on the run's seed, n and the seed states: any case can be made again
    alone. Nothing about the state format is assumed beyond JUCE's binary XML container; names
    the loader is known to read are targeted more often, whether or not the seeds carry them. */
class StateMutator
{
public:
    StateMutator (std::vector<juce::MemoryBlock> seedStates, std::uint64_t runSeed, juce::File scratchFolder);

    FuzzedState makeCase (int caseIndex) const;

    /** The identifier JUCE's VST3 wrapper ends its framing with. */
    static constexpr const char* wrapperIdentifier = "JUCEPrivateData";
    /** A processor state framed as JUCE's VST3 wrapper saves it for the host. */
    static juce::MemoryBlock withWrapperFraming (const juce::MemoryBlock& processorState);
    /** What JUCE's VST3 wrapper hands its processor from a host's blob; nothing when it hands on
        nothing. Only for blobs whose private size stays inside them: beyond that JUCE 7.0.5's
        wrapper itself reads outside the blob, before the processor is called. */
    static std::optional<juce::MemoryBlock> bytesTheWrapperPassesOn (const juce::MemoryBlock& hostBlob);
    /** Damages the framing of a framed blob whose framing starts at framingStart (its zero
        bytes, private tree, private size, identifier, or its end); says what was done. */
    static juce::String damageFraming (std::mt19937_64& rng, juce::MemoryBlock& framedBlob, int framingStart);

private:
    using Rng = std::mt19937_64;

    FuzzedState randomBytes (Rng&) const;
    FuzzedState damagedContainer (Rng&, const juce::MemoryBlock& seed) const;
    FuzzedState xmlMutation (Rng&, const juce::XmlElement& seed) const;
    /** Documents the parser must never see or the loader must never take: nesting deep enough
        to exhaust a stack (the whole state, or a module's state inside it), a DTD, an '&' that
        hides nesting past the document's end, references of every kind written into the text
        (and very many of them), and states of other plug-ins or of another kind, with and
        without a version. */
    FuzzedState hostileDocument (Rng&, const juce::XmlElement& seed) const;
    /** The bytes JUCE's VST3 wrapper adds around the processor's damaged, and what of the blob
        then reaches the processor. */
    FuzzedState damagedWrapperFraming (Rng&, const juce::MemoryBlock& seed) const;

    juce::String mutateXml (Rng&, juce::XmlElement& root) const;
    juce::String hostileValue (Rng&) const;
    juce::String hostileBase64 (Rng&, const juce::String& original) const;
    juce::String hostileIrPath (Rng&) const;

    std::vector<juce::MemoryBlock> seeds;
    std::vector<std::unique_ptr<juce::XmlElement>> seedXml;
    std::uint64_t runSeed;
    juce::File scratch;

    // Built once: long texts and embedded audio images that many cases reuse.
    juce::String longText, longBase64, validIrBase64, longIrBase64;
};
} // namespace state_fuzz
