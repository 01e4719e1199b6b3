#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <utility>

/**
    XML read from outside the program (host states, state files, settings files, module states
    inside a state) goes through here before JUCE's parser sees it.

    JUCE's parser, the XmlElement destructor and ValueTree::fromXml all recurse once per nesting
    level, so a few hundred kilobytes of nested tags overflow the stack of whichever thread reads
    them. A single forward pass over the text that JUCE will parse measures the nesting of the
    document element first, and refuses text that is too large, too deep, that declares a DTD
    (JUCE's DTD support reads external files and expands entities into elements) or that is not
    shaped like XML the parser could take at all.

    References are read as JUCE reads them: only the five predefined entities (&lt; &gt; &amp;
    &quot; &apos;) and numeric character references of a code point are accepted. JUCE takes
    anything else up to the next ';' as an entity's name, wherever that is, and reads on from
    there: past the end of the document element this scan measured.

    The check is strict where that is cheap: text it accepts is parsed by JUCE with exactly the
    nesting it measured, so a refusal is never needed after parsing has begun.
*/
namespace kx::xml
{
/** Why text was refused. */
enum class Problem
{
    none,
    empty,           // no text, or only blanks
    tooLarge,        // more bytes than the limit
    tooDeep,         // elements nested deeper than the limit
    notXml,          // the first thing in it is not markup: another kind of file
    documentType,    // a DTD, which JUCE would act on
    malformed,       // XML-like, but damaged or cut short
    unknownEntity,   // an '&' that starts no predefined entity or character reference
    tooComplex       // more elements, names or references than JUCE reads in good time
};

struct Verdict
{
    Problem problem = Problem::none;
    /** For a user, without the file's name: "nested deeper than 64 levels". Empty when accepted. */
    juce::String reason;

    bool accepted() const noexcept { return problem == Problem::none; }
};

struct Limits
{
    /** The deepest element nesting accepted; the document element is level 1. */
    int maximumDepth = 64;
    /** The largest text accepted, in UTF-8 bytes. */
    size_t maximumBytes = 8u * 1024u * 1024u;

    // JUCE's parser is linear in what it reads except in a few places, which these bound.

    /** Elements and CDATA sections together: each becomes a node, and everything built from the
        tree afterwards walks them (a state holds a few hundred). */
    int maximumNodes = 100000;
    /** Attributes in the whole document. */
    int maximumAttributes = 200000;
    /** Different element and attribute names: JUCE keeps each in a sorted global pool, so that
        every new one costs a move of all those before it. */
    int maximumNames = 4096;
    /** Entity and character references in the whole document. */
    int maximumReferences = 100000;
    /** The longest attribute value holding references, in bytes: JUCE appends each piece of
        such a value to a copy of all that came before it. */
    size_t maximumEscapedValueBytes = 64u * 1024u;
};

/** Checks the UTF-8 text up to the end of its document element (what JUCE's parser reads).
    A NUL byte ends the text, as it does for JUCE's strings. */
Verdict check (const char* utf8, size_t numBytes, const Limits& limits);

/** Parses text that check() accepts; null otherwise, with the reason in verdict (a text JUCE
    then fails to parse is "malformed"). */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits, Verdict& verdict);

/** Reads and parses a file that check() accepts; its size is checked before it is read, and no
    more than the limit is ever read. Text files in UTF-16 with a byte-order mark are read too,
    as JUCE reads them. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits, Verdict& verdict);

/** Parses JUCE's binary XML container (AudioProcessor::copyXmlToBinary's form) when its text
    passes check(); null otherwise, with the reason in verdict (bytes of another form are
    "notXml"). */
std::unique_ptr<juce::XmlElement> parseBinary (const void* data, size_t numBytes, const Limits& limits, Verdict& verdict);

/** Size in bytes as a user reads it: "300 MB", "64 KB", "12 bytes". */
juce::String describeSize (size_t numBytes);

/** A size and the limit it is held against, in words that differ whenever the sizes do: rounded
    as describeSize rounds them, in exact bytes when the rounded words would read the same
    ("65,540 bytes" against "65,536 bytes", never "64 KB" against "64 KB"). */
std::pair<juce::String, juce::String> describeSizes (juce::uint64 numBytes, juce::uint64 limit);
} // namespace kx::xml
