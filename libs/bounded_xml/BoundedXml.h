#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <utility>

/**
    XML read from outside the program (host states, state files, settings files, module states
    inside a state) is read here, and only here: the tree a caller gets is built by the same
    reading that checked the text. JUCE's XmlDocument never sees such text.

    A check of the text followed by JUCE's own reading of it has disagreed more than once (on
    nesting, on references, on UTF-8: JUCE's decoder reads overlong forms such as C0 BC as '<'),
    and JUCE's recursive parser then crashed the host. So the reader here is one forward pass,
    iterative, over UTF-8 in its shortest forms only (no surrogates, nothing past U+10FFFF; a
    NUL ends the text), that refuses text which is too large, too deep, too complex, declares a
    DTD or is not well-formed, and builds the juce::XmlElement tree itself as it goes.

    Nesting is bounded because the XmlElement destructor and ValueTree::fromXml recurse once per
    level. References are the five predefined entities (&lt; &gt; &amp; &quot; &apos;) and
    numeric character references of a code point; comments, processing instructions before the
    document element, CDATA sections and the XML declaration are read; what follows the
    document element is not.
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
    documentType,    // a DTD, which is never read
    malformed,       // XML-like, but damaged or cut short
    encoding,        // not UTF-8 in its shortest forms (an overlong form, a surrogate, a broken sequence)
    unknownEntity,   // an '&' that starts no predefined entity or character reference
    tooComplex       // more elements, attributes, names or references than are read in good time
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

    // What the tree costs to build and to use afterwards.

    /** Elements and CDATA sections together: each becomes a node, and everything built from the
        tree afterwards walks them (a state holds a few hundred). */
    int maximumNodes = 100000;
    /** Attributes in the whole document. */
    int maximumAttributes = 200000;
    /** Attributes in one element: each one added walks those before it. */
    int maximumAttributesPerElement = 256;
    /** Different element and attribute names: JUCE keeps each in a sorted global pool, so that
        every new one costs a move of all those before it. */
    int maximumNames = 4096;
    /** Entity and character references in the whole document. */
    int maximumReferences = 100000;
    /** The longest attribute value holding references, in bytes (JUCE's parser was quadratic in
        them; the bound stays, as states and settings never come near it). */
    size_t maximumEscapedValueBytes = 64u * 1024u;
};

/** Checks the UTF-8 text as parse() reads it, without building the tree. A NUL byte ends the
    text, as it does for JUCE's strings. */
Verdict check (const char* utf8, size_t numBytes, const Limits& limits);

/** The tree of text that check() accepts; null otherwise, with the reason in verdict. What is
    read is the string's own UTF-8 bytes up to its end, exactly: a juce::String made from outside
    bytes keeps them as they came, and they are checked as they are, never as JUCE would decode
    them. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits, Verdict& verdict);

/** Reads and parses a file that check() accepts; its size is checked before it is read, and no
    more than the limit is ever read. A UTF-8 byte-order mark is skipped; text in UTF-16 or UTF-32
    is read too, with its byte-order mark or, without one, known by the '<' it starts with (an
    unpaired surrogate or a code point past U+10FFFF in it is damage). */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits, Verdict& verdict);

/** Reads JUCE's binary XML container (AudioProcessor::copyXmlToBinary's form) when its text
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
