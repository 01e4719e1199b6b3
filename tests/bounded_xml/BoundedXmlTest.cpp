/*
 * Tests a bounded XML reader that refuses a text before it can overload or mislead the program,
 * and gives the reason in a verdict. Texts go in by several doors: a check that returns no tree,
 * and parses of a string, of a host's binary container and of a file, where the encoding is worked
 * out first. An accepted text must give a tree, a refused one a null pointer and a problem. Limits
 * are tried on both sides of their boundary, and a random test looks for trees deeper than
 * allowed. Helpers measure and describe trees and guard against a parse that does not end.
 */
#include "bounded_xml/BoundedXml.h"
#include "common/XmlTestTexts.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using test_support::binaryXmlContainerOf;
using test_support::nestedElements;
using kx::xml::Limits;
using kx::xml::Problem;

// Counts levels of elements: a leaf is 1 and text adds nothing, so an element holding an empty
// child and some text is 2. It recurses once per level, so it belongs on trees whose depth a limit
// has already bounded.
int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepest = std::max (deepest, depthOf (*child));

    return deepest + 1;
}

// Changes the depth alone. The other limits keep their defaults, and a test text has to stay
// within them for the depth to be what decides.
Limits withDepth (int depth)
{
    Limits limits;
    limits.maximumDepth = depth;
    return limits;
}

// Passes pointer and length, so a NUL inside the text reaches the check as one of its bytes.
Problem checked (const std::string& text, const Limits& limits)
{
    return kx::xml::check (text.data(), text.size(), limits).problem;
}

/** Parses on a thread of its own: a text JUCE never finishes ends the test run as a failure
    instead of hanging it. */
std::unique_ptr<juce::XmlElement> parsedWithinDeadline (const std::string& text, kx::xml::Verdict& verdict)
{
    // Shared by the caller and the worker thread. The lock covers the element, the verdict and the
    // flag; the worker writes all three under it, so a caller that sees finished as true finds the
    // other two complete.
    struct Outcome
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::unique_ptr<juce::XmlElement> element;
        kx::xml::Verdict verdict;
    };

    auto outcome = std::make_shared<Outcome>();

    // Outcome and text are captured by value: the thread is detached, because a parse that hangs
    // could not be joined, and so it must not depend on the caller's variables. The parse runs
    // before the lock is taken, which lets the caller's wait time out meanwhile.
    std::thread ([outcome, text] {
        kx::xml::Verdict v;
        auto element = kx::xml::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), Limits {}, v);
        const std::lock_guard<std::mutex> held (outcome->lock);
        outcome->element = std::move (element);
        outcome->verdict = v;
        outcome->finished = true;
        outcome->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> held (outcome->lock);

    // The predicate covers a worker that finished before the wait began, as well as wake-ups
    // without a notification.
    if (! outcome->done.wait_for (held, std::chrono::seconds (20), [&] { return outcome->finished; }))
    {
        std::cerr << "The parse of \"" << text << "\" did not end within 20 s" << std::endl;
        // _Exit leaves without destroying static objects, which the thread still parsing may be
        // using.
        std::_Exit (EXIT_FAILURE);
    }

    verdict = outcome->verdict;
    // The lock is still held during the move. It is declared after outcome, so it is released
    // before the caller gives up its share of the object that contains the mutex.
    return std::move (outcome->element);
}

struct TextCase
{
    const char* what;
    // A std::string, built with an explicit length where needed, because some cases contain NUL
    // bytes that would end a C string.
    std::string text;
    int maximumDepth;
    Problem expected;
};

TEST (BoundedXml, ClassifiesTextsAsJuceWouldReadThem)
{
    // Closed siblings do not add up: in the row with self-closed siblings it is the child of the
    // third b, at level 3, that exceeds the limit of 2. Brackets inside comments, CDATA sections
    // and quoted values open no level, and elements after the root's end are not counted, so those
    // rows pass with a limit that fits the real nesting exactly.
    const TextCase cases[] = {
        { "one empty element", "<a/>", 1, Problem::none },
        { "prolog, comments, CDATA and quoted markup do not nest",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <x><x> -->\n<a k=\"<b><b>\" j='>'><b/><![CDATA[<c><c>]]><!-- <d> --></a>",
          2, Problem::none },
        { "a blank between '<' and the name", "<a>< b/></a>", 2, Problem::none },
        { "what follows the document element is not read", "<a/><b><b><b>", 1, Problem::none },
        { "entities in text and values", "<a v=\"&quot;&#60;\">&lt;b&gt;&amp;</a>", 1, Problem::none },
        { "non-ASCII names", "<\xc3\xa9t\xc3\xa9 \xc3\xa0=\"1\"/>", 1, Problem::none },
        { "one level too deep", nestedElements (3), 2, Problem::tooDeep },
        { "30,000 levels", nestedElements (30000), 64, Problem::tooDeep },
        { "deep through self-closed siblings", "<a><b/><b/><b><c/></b></a>", 2, Problem::tooDeep },
        { "nothing", "", 64, Problem::empty },
        { "blanks and a comment only", "  \n<!-- x -->  ", 64, Problem::empty },
        { "PNG image", std::string ("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 64, Problem::notXml },
        { "WAV file", std::string ("RIFF\x24\0\0\0WAVEfmt ", 16), 64, Problem::notXml },
        { "plain text", "Output-Volume = 6", 64, Problem::notXml },
        { "a document type with an entity",
          "<!DOCTYPE a [<!ENTITY e \"<b><b/></b>\">]><a>&e;</a>", 64, Problem::documentType },
        { "an external document type", "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>", 64, Problem::documentType },
        { "cut short", "<a><b x=\"1\"></b", 64, Problem::malformed },
        { "unclosed element", "<a><b/>", 64, Problem::malformed },
        { "unquoted value", "<a x=1/>", 64, Problem::malformed },
        { "unterminated value swallowing tags", "<a x=\"1><b><b></b></b></a>", 64, Problem::malformed },
        { "stray quote in a tag", "<a \"><b><b><b></b></b></b></a>", 64, Problem::malformed },
        { "comment inside a tag", "<a <!-- c --> x=\"1\"/>", 64, Problem::malformed },
        { "unterminated comment", "<a><!-- <b>", 64, Problem::malformed },
        { "unterminated CDATA", "<a><![CDATA[ <b>", 64, Problem::malformed },
        { "processing instruction inside (JUCE never returns from one before text)", "<a><?pi?>text</a>", 64, Problem::malformed },
        { "markup declaration inside", "<a><!ENTITY e \"x\"></a>", 64, Problem::malformed },
        { "a bracket without a name", "<a>< ></a>", 64, Problem::malformed },
        { "a broken UTF-8 sequence hides a bracket from JUCE", "<a>\xc3</a>", 64, Problem::encoding },
        { "a stray continuation byte", "<a>\x80</a>", 64, Problem::encoding },
        { "a lead byte no character has", "<a>\xf8\x80\x80\x80</a>", 64, Problem::encoding },
        { "a NUL byte ends the text", std::string ("<a>\0</a>", 8), 64, Problem::malformed },
    };

    for (const auto& c : cases)
        EXPECT_EQ (checked (c.text, withDepth (c.maximumDepth)), c.expected) << c.what;
}

// JUCE takes everything from an '&' to the next ';' as an entity's name and reads on from
// there, wherever that is: only references it reads as one character are let through.
TEST (BoundedXml, AnAmpersandMustBeginAReferenceJuceReadsAsOneCharacter)
{
    // Offsets in a reason count bytes from 0: the root tag takes three, so the '&' after it is at
    // byte 3. Twelve decimal digits are still read, as in the reference to 67, the letter C;
    // thirteen are refused. The expected value is split before CD because a hexadecimal escape
    // would take C and D as further digits of its own.
    const struct
    {
        const char* what;
        std::string text;
        Problem expected;
        const char* reasonOrValue; // the refusal's reason, or the attribute "v" as JUCE reads it
    } cases[] = {
        { "the five entities", "<a v=\"&lt;&gt;&amp;&quot;&apos;\">&lt;&gt;&amp;&quot;&apos;</a>", Problem::none, "<>&\"'" },
        { "decimal and hexadecimal references", "<a v=\"&#65;&#x42;&#x10FFFF;&#000000000067;&#x0044;\"/>", Problem::none,
          "AB\xf4\x8f\xbf\xbf" "CD" },
        { "a reference JUCE writes for a control character", "<a v=\"&#1;&#10;\"/>", Problem::none, "\x01\n" },
        { "an '&' in a comment or CDATA is not one", "<a v=\"x\"><!-- & --><![CDATA[&]]></a>", Problem::none, "x" },
        { "the trick in text: the document ends, deep nesting after it",
          "<a>&</a>;" + nestedElements (100) + "</a>", Problem::unknownEntity, "an '&' that begins no entity or character reference at byte 3" },
        { "the trick in a value", "<a v=\"&\"/>;\">" + nestedElements (100) + "</a>", Problem::unknownEntity, "an '&' that begins" },
        { "an unknown entity", "<a>&nbsp;</a>", Problem::unknownEntity, "an unknown entity \"&nbsp;\"" },
        { "an entity in capitals", "<a v=\"&AMP;\"/>", Problem::unknownEntity, "an unknown entity \"&AMP;\"" },
        { "an entity without its ';'", "<a>&lt</a>", Problem::unknownEntity, "an '&' that begins" },
        { "a lone '&' at the end of a value", "<a v=\"x&\"/>", Problem::unknownEntity, "an '&' that begins" },
        { "a reference to character 0", "<a>&#0;</a>", Problem::unknownEntity, "\"&#0;\" of no character" },
        { "a surrogate", "<a>&#xD800;</a>", Problem::unknownEntity, "\"&#xD800;\" of no character" },
        { "beyond the last code point", "<a>&#1114112;</a>", Problem::unknownEntity, "of no character" },
        { "no digits", "<a>&#;</a>", Problem::unknownEntity, "a broken character reference" },
        { "no hexadecimal digits", "<a>&#x;</a>", Problem::unknownEntity, "a broken character reference" },
        { "a capital X", "<a>&#X41;</a>", Problem::unknownEntity, "a broken character reference" },
        { "a letter among decimal digits", "<a>&#6a;</a>", Problem::unknownEntity, "a broken character reference" },
        { "more digits than JUCE reads", "<a>&#0000000000065;</a>", Problem::unknownEntity, "a broken character reference" },
        { "more hexadecimal digits than JUCE reads", "<a>&#x000000041;</a>", Problem::unknownEntity, "a broken character reference" },
        // JUCE reads twelve characters of any kind as digits and skips the next: here it passes
        // the end tag and reaches a processing instruction, from which it never returns.
        { "a broken reference hiding the end", "<a>&#6</a>xxxxxxxx<?p?>t</a>", Problem::unknownEntity, "a broken character reference" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kx::xml::Verdict verdict;
        // Some of these texts would keep JUCE's own parser from returning, so the parse runs under
        // the deadline.
        const auto element = parsedWithinDeadline (c.text, verdict);

        EXPECT_EQ (verdict.problem, c.expected);

        // An accepted row compares the decoded attribute. A refused row searches the reason for
        // its words, so it may give just a part of the message.
        if (c.expected == Problem::none)
        {
            ASSERT_NE (element, nullptr) << verdict.reason;
            EXPECT_EQ (element->getStringAttribute ("v"), juce::String::fromUTF8 (c.reasonOrValue));
        }
        else
        {
            EXPECT_EQ (element, nullptr);
            EXPECT_TRUE (verdict.reason.contains (c.reasonOrValue)) << verdict.reason;
        }
    }
}

// What makes JUCE's parser slower than linear is counted; each limit lets its own amount through.
TEST (BoundedXml, CountsWhatMakesJucesParserSlowUpToEachLimit)
{
    const auto repeated = [] (const std::string& piece, int count)
    {
        std::string text;

        for (int i = 0; i < count; ++i)
            text += piece;

        return text;
    };

    const auto names = [] (int count)
    {
        // The root's own name counts too, so the loop starts at 1: a count of 3 gives the root a
        // with the attributes n1 and n2.
        std::string text = "<a";

        for (int i = 1; i < count; ++i)
            text += " n" + std::to_string (i) + "=\"1\"";

        return text + "/>";
    };

    // Takes a pointer to a member of Limits, so a row lowers one limit and leaves the rest at
    // their defaults. A refusal then comes from the limit under test.
    const auto with = [] (int Limits::*member, int value)
    {
        Limits limits;
        limits.*member = value;
        return limits;
    };

    Limits shortValues;
    shortValues.maximumEscapedValueBytes = 40;

    const struct
    {
        const char* what;
        // Must yield exactly n of the counted thing. The root is itself an element, so n - 1
        // children follow it. For 21 attributes there are 21 / 2 = 10 elements with two and 21 % 2
        // = 1 with one. A value of n bytes is the five-byte reference and n - 5 letters.
        std::function<std::string (int)> text; // with this count of the limited thing
        int limit;
        Limits limits;
        const char* reason;
    } cases[] = {
        { "elements", [&] (int n) { return "<a>" + repeated ("<b/>", n - 1) + "</a>"; }, 10, with (&Limits::maximumNodes, 10),
          "more than 10 elements" },
        { "elements and CDATA sections", [&] (int n) { return "<a>" + repeated ("<![CDATA[x]]>", n - 1) + "</a>"; }, 10,
          with (&Limits::maximumNodes, 10), "more than 10 elements" },
        { "attributes", [&] (int n) { return "<a>" + repeated ("<b c=\"1\" d='2'/>", n / 2) + repeated ("<b c=\"1\"/>", n % 2) + "</a>"; },
          20, with (&Limits::maximumAttributes, 20), "more than 20 attributes" },
        { "different names", names, 8, with (&Limits::maximumNames, 8), "more than 8 different names" },
        { "references in text", [&] (int n) { return "<a>" + repeated ("&lt;", n) + "</a>"; }, 30, with (&Limits::maximumReferences, 30),
          "more than 30 entity and character references" },
        { "references in values", [&] (int n) { return "<a>" + repeated ("<b v=\"&#65;x\"/>", n) + "</a>"; }, 30,
          with (&Limits::maximumReferences, 30), "more than 30 entity and character references" },
        { "bytes of a value with references", [&] (int n) { return "<a v=\"&amp;" + repeated ("x", n - 5) + "\"/>"; }, 40, shortValues,
          "a value of 41 bytes with references; at most 40 bytes is read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The limit itself passes and one more is refused, which catches a comparison that is off
        // by one in either direction.
        const auto accepted = c.text (c.limit);
        const auto refused = c.text (c.limit + 1);

        EXPECT_EQ (checked (accepted, c.limits), Problem::none);
        const auto verdict = kx::xml::check (refused.data(), refused.size(), c.limits);
        EXPECT_EQ (verdict.problem, Problem::tooComplex);
        EXPECT_TRUE (verdict.reason.contains (c.reason)) << verdict.reason;
    }

    // A long value without references is appended in one piece, and never counted.
    EXPECT_EQ (checked ("<a v=\"" + repeated ("x", 1000) + "\"/>", shortValues), Problem::none);
}

TEST (BoundedXml, TheDepthLimitIsTheDepthJuceBuilds)
{
    // With depth 1 the second parse below allows 0 levels, so even a lone root is refused.
    for (const int depth : { 1, 2, 17, 64 })
    {
        juce::String text (nestedElements (depth, "n").c_str());
        kx::xml::Verdict verdict;
        const auto element = kx::xml::parse (text, withDepth (depth), verdict);

        ASSERT_NE (element, nullptr) << depth << ": " << verdict.reason;
        EXPECT_EQ (depthOf (*element), depth);

        // The verdict is reused, so the refusal has to overwrite what the accepted parse left in
        // it.
        EXPECT_EQ (kx::xml::parse (text, withDepth (depth - 1), verdict), nullptr);
        EXPECT_EQ (verdict.problem, Problem::tooDeep);
        EXPECT_EQ (verdict.reason, "nested deeper than " + juce::String (depth - 1) + " levels");
    }
}

// Random fragments of markup: whatever the check lets through, JUCE's parser must not build
// deeper than the limit, however it recovers from the damage.
TEST (BoundedXml, NoAcceptedTextParsesDeeperThanTheLimit)
{
    // Half tags, half references and the single bytes of a two-byte character are pieces of their
    // own, so random joins make broken sequences as well as valid ones.
    const char* const pieces[] = { "<a>", "</a>", "<b/>", "<a x=\"", "\"", "'", " y='", "<", ">", "/>", "</", "=",
                                   "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<?p?>", " ", "t", "&lt;", "&e;", "<!", "\xc3",
                                   "\xa9", "\x80", "&", ";", "&#", "&#x", "6", "f", "&#65;", "&#x41;", "&amp;", "&quot;", "&lt",
                                   "&a<b>;" };
    constexpr int limit = 3;
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    juce::Random random (4411);
    int accepted = 0;

    for (int round = 0; round < 100000; ++round)
    {
        std::string text = "<a>";

        // The range excludes its end, so i starts at 1 to 23, and counting down in the condition
        // adds exactly that many pieces.
        for (int i = random.nextInt ({ 1, 24 }); --i >= 0;)
            text += pieces[random.nextInt ((int) std::size (pieces))];

        // About half the texts get an end tag, which gives more of them a chance to be accepted.
        if (random.nextBool())
            text += "</a>";

        kx::xml::Verdict verdict;
        const auto element = kx::xml::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), withDepth (limit), verdict);

        // The rule is one-sided: a refusal proves nothing about depth, so only a text that got
        // through is measured.
        if (element != nullptr)
        {
            ++accepted;
            ASSERT_LE (depthOf (*element), limit) << text;
        }
    }

    EXPECT_GT (accepted, 500); // the generator reaches the parser, not only the refusals
}

TEST (BoundedXml, SizeIsRefusedBeforeAnythingIsRead)
{
    Limits limits;
    // The two tags take 7 bytes, so 9 digits make 16, which still passes, and 10 digits make 17.
    limits.maximumBytes = 16;

    EXPECT_EQ (checked ("<a>0123456789</a>", limits), Problem::tooLarge); // 17 bytes
    EXPECT_EQ (checked ("<a>012345678</a>", limits), Problem::none);

    // The binary form is refused from its size alone: the bytes past the header are never touched.
    char header[9] = { 'V', 'C', '2', '!', 1, 0, 0, 0, '<' };
    kx::xml::Verdict verdict;
    EXPECT_EQ (kx::xml::parseBinary (header, 300u * 1024u * 1024u, Limits {}, verdict), nullptr);
    EXPECT_EQ (verdict.problem, Problem::tooLarge);
    EXPECT_EQ (verdict.reason, "too large (300 MB; at most 8 MB is read)");
}

TEST (BoundedXml, BinaryContainers)
{
    juce::XmlElement root ("TonewickState");
    root.createNewChildElement ("PARAMETERS")->createNewChildElement ("PARAM")->setAttribute ("id", "Amp-Gain");
    juce::MemoryBlock good;
    // JUCE's container is a four-byte mark, a four-byte little-endian length, the text and a
    // closing NUL. The rows below damage these parts one by one.
    juce::AudioProcessor::copyXmlToBinary (root, good);

    juce::MemoryBlock deep;
    // Forty levels are few enough for JUCE to parse and lie within the default depth, so JUCE's
    // own writer can make this container.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (nestedElements (40).c_str()), deep);
    // Copy the raw text so that a depth JUCE could not parse is written without parsing it.
    const auto deepText = nestedElements (30000);
    juce::MemoryOutputStream deepStream;
    // The mark VC2! as an integer, written low byte first. The length that follows counts the NUL
    // at the end as well.
    deepStream.writeInt (0x21324356);
    deepStream.writeInt ((int) deepText.size() + 1);
    deepStream.write (deepText.data(), deepText.size());
    deepStream.writeByte (0);

    auto truncated = good;
    // Takes away the closing NUL and the last characters of the root's end tag, so the root is
    // left open.
    truncated.setSize (good.getSize() - 5);

    auto lyingHeader = good;
    // Byte 7 is the top byte of the length, so 0x10 there claims some 268 million bytes. The
    // matching row still expects the text to be read: the size of the block, and not the claimed
    // length, bounds the reading.
    static_cast<char*> (lyingHeader.getData())[7] = 0x10; // claims far more text than there is

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        Problem expected;
    };

    const Case cases[] = {
        { "a saved state", good, Problem::none },
        { "40 levels", deep, Problem::none },
        { "30,000 levels", deepStream.getMemoryBlock(), Problem::tooDeep },
        { "cut short", truncated, Problem::malformed },
        { "a length past the end", lyingHeader, Problem::none },
        { "text without the header", juce::MemoryBlock ("<TonewickState/>", 16), Problem::notXml },
        { "the header alone", juce::MemoryBlock (good.getData(), 8), Problem::notXml },
        { "nothing", juce::MemoryBlock(), Problem::empty },
    };

    for (const auto& c : cases)
    {
        kx::xml::Verdict verdict;
        const auto element = kx::xml::parseBinary (c.bytes.getData(), c.bytes.getSize(), Limits {}, verdict);
        EXPECT_EQ (verdict.problem, c.expected) << c.what << ": " << verdict.reason;
        // A tree must come back exactly when the problem is none; a refusal with a tree, or a null
        // without a problem, fails here.
        EXPECT_EQ (element != nullptr, c.expected == Problem::none) << c.what;
    }
}

TEST (BoundedXml, Files)
{
    // createTempFile picks an unused name and creates nothing, so the folder has to be made before
    // files go into it.
    const auto folder = juce::File::createTempFile ("bounded_xml");
    ASSERT_TRUE (folder.createDirectory());

    const auto write = [&folder] (const char* name, const void* data, size_t size)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (data, size);
        return file;
    };

    const auto deepText = nestedElements (200000);
    const auto deep = write ("deep.xml", deepText.data(), deepText.size());

    // UTF-16 with a byte-order mark, as a text editor may save it.
    juce::MemoryOutputStream utf16;
    // writeShort puts the low byte first, so 0xfeff lands as FF FE, the little-endian mark. The
    // text is plain ASCII, so one 16-bit unit holds each character.
    utf16.writeShort ((short) 0xfeff);
    for (auto c : juce::String ("<TonewickGemel inputMuted=\"1\"/>"))
        utf16.writeShort ((short) c);
    const auto wide = write ("wide.xml", utf16.getData(), utf16.getDataSize());

    Limits small;
    small.maximumBytes = 64;

    kx::xml::Verdict verdict;
    EXPECT_EQ (kx::xml::parseFile (deep, Limits {}, verdict), nullptr);
    EXPECT_EQ (verdict.problem, Problem::tooDeep);

    // The same file as before: under a small size limit its size is the reason given, because that
    // is judged before the nesting.
    EXPECT_EQ (kx::xml::parseFile (deep, small, verdict), nullptr);
    EXPECT_EQ (verdict.problem, Problem::tooLarge);

    const auto element = kx::xml::parseFile (wide, Limits {}, verdict);
    ASSERT_NE (element, nullptr) << verdict.reason;
    EXPECT_TRUE (element->getBoolAttribute ("inputMuted"));

    // A missing file and a folder are refused too. Which problem they give is left open: what
    // counts is a null result and a verdict that is not accepted.
    EXPECT_EQ (kx::xml::parseFile (folder.getChildFile ("missing.xml"), Limits {}, verdict), nullptr);
    EXPECT_FALSE (verdict.accepted());
    EXPECT_EQ (kx::xml::parseFile (folder, Limits {}, verdict), nullptr);
    EXPECT_FALSE (verdict.accepted());

    folder.deleteRecursively();
}

/** The state a host crashed on: JUCE's decoder read C0 BC as '<', so that a scan which took the
    overlong form for name bytes let deep nesting through, hidden by blanks after the root. */
std::string overlongNesting (int repeats, size_t padding)
{
    // The root tag is 39 bytes long, so the first overlong '<' stands at byte 39, the offset that
    // the reason must name. The literal below is split because the b of the tag name would
    // otherwise join the hexadecimal escape before it.
    std::string text = "<TonewickState versionNumber=\"1.0.213\">";

    for (int i = 0; i < repeats; ++i)
        text += "\xc0\xbc" "b>";

    return text + "</TonewickState>" + std::string (padding, ' ');
}

// Only UTF-8 in its shortest forms is read: every other form of a delimiter is refused, wherever
// it stands, and every character that is one is read as itself.
TEST (BoundedXml, OnlyShortestFormUtf8IsRead)
{
    const struct
    {
        const char* what;
        std::string bytes; // placed in a name, in text, in a value and after the root
    } refused[] = {
        { "'<' in two bytes", "\xc0\xbc" },
        { "'<' in three bytes", "\xe0\x80\xbc" },
        { "'<' in four bytes", "\xf0\x80\x80\xbc" },
        { "'>' in two bytes", "\xc0\xbe" },
        { "'\"' in two bytes", "\xc0\xa2" },
        { "'\\'' in three bytes", "\xe0\x80\xa7" },
        { "'&' in two bytes", "\xc0\xa6" },
        { "'/' in two bytes", "\xc0\xaf" },
        { "'=' in two bytes", "\xc0\xbd" },
        { "a blank in two bytes", "\xc0\xa0" },
        { "NUL in two bytes", "\xc0\x80" },
        { "U+07FF in three bytes", "\xe0\x9f\xbf" },
        { "U+FFFF in four bytes", "\xf0\x8f\xbf\xbf" },
        { "a high surrogate", "\xed\xa0\x80" },
        { "a low surrogate", "\xed\xbf\xbf" },
        { "a surrogate pair as CESU-8", "\xed\xa0\xbd\xed\xb8\x80" },
        { "U+110000", "\xf4\x90\x80\x80" },
        { "a five-byte form", "\xf8\x88\x80\x80\x80" },
        { "a lead byte F5", "\xf5\x80\x80\x80" },
        { "a lead byte FF", "\xff" },
        { "a stray continuation byte", "\x80" },
        { "a sequence cut before a blank", "\xe2\x82 " },
        { "a sequence cut before '>'", "\xf0\x9f\x98>" },
    };

    for (const auto& c : refused)
    {
        const auto& b = c.bytes;

        // The bytes go into a name, between letters, into a value, after the root and at the very
        // end of an unclosed element. The last two have their own point: bytes after the root are
        // checked although no element is read there, and the encoding is reported ahead of the
        // missing end tag.
        for (const auto& text : { "<a" + b + "/>", "<a>x" + b + "y</a>", "<a v=\"" + b + "\"/>", "<a/>" + b, "<a>" + b })
        {
            const auto verdict = kx::xml::check (text.data(), text.size(), Limits {});
            // PrintToString escapes the damaged bytes, so the failure message stays readable.
            EXPECT_EQ (verdict.problem, Problem::encoding) << c.what << " in " << ::testing::PrintToString (text);
            EXPECT_TRUE (verdict.reason.startsWith ("damaged text (not UTF-8 at byte ")) << verdict.reason;
        }
    }

    // Edges of the valid ranges: the first or last character of a sequence length, and U+D7FF and
    // U+E000, the neighbours of the surrogates. U+FFFD is the replacement character; a text may
    // hold it as a character of its own, so it must not be taken as the sign of a decoding error.
    const struct
    {
        const char* what;
        const char* bytes;
        juce::juce_wchar character;
    } read[] = {
        { "U+0080", "\xc2\x80", 0x80 },         { "U+07FF", "\xdf\xbf", 0x7ff },         { "U+0800", "\xe0\xa0\x80", 0x800 },
        { "U+D7FF", "\xed\x9f\xbf", 0xd7ff },   { "U+E000", "\xee\x80\x80", 0xe000 },    { "U+FFFD", "\xef\xbf\xbd", 0xfffd },
        { "U+10000", "\xf0\x90\x80\x80", 0x10000 }, { "U+10FFFF", "\xf4\x8f\xbf\xbf", 0x10ffff },
    };

    for (const auto& c : read)
    {
        const std::string text = std::string ("<a v=\"") + c.bytes + "\">" + c.bytes + "</a>";
        kx::xml::Verdict verdict;
        const auto element = kx::xml::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), Limits {}, verdict);
        ASSERT_NE (element, nullptr) << c.what << ": " << verdict.reason;
        EXPECT_EQ (element->getStringAttribute ("v"), juce::String::charToString (c.character)) << c.what;
        EXPECT_EQ (element->getAllSubText(), juce::String::charToString (c.character)) << c.what;
    }
}

// A juce::String made from outside bytes keeps them as they came: they are read as they are,
// to the string's end, not as JUCE decodes them nor to the length it measures for them.
TEST (BoundedXml, AStringIsReadAsTheBytesItHolds)
{
    // The longer text has 39 + 4,000,000 + 16 + 1,000,000 bytes, about 5 MB. That is below the
    // default limit of 8 MB, so it is refused for its encoding and not for its size.
    for (const auto& [repeats, padding] : { std::pair { 30000, size_t (30000) }, std::pair { 1000000, size_t (1000000) } })
    {
        const auto text = overlongNesting (repeats, padding);
        kx::xml::Verdict verdict;
        EXPECT_EQ (kx::xml::parse (juce::String::fromUTF8 (text.data(), (int) text.size()), Limits {}, verdict), nullptr);
        EXPECT_EQ (verdict.problem, Problem::encoding);
        EXPECT_EQ (verdict.reason, "damaged text (not UTF-8 at byte 39)");

        EXPECT_EQ (checked (text, Limits {}), Problem::encoding);
    }

    // Padding after the root is read past, and checked as the rest is.
    kx::xml::Verdict verdict;
    EXPECT_NE (kx::xml::parse (juce::String ("<a/>") + juce::String::repeatedString (" ", 1000000), Limits {}, verdict), nullptr);
    // The bad bytes stand 1,000 blanks behind the root, so a reader that stopped at the root's end
    // would accept this text.
    const std::string padded = "<a/>" + std::string (1000, ' ') + "\xc0\xbc";
    EXPECT_EQ (kx::xml::parse (juce::String::fromUTF8 (padded.data(), (int) padded.size()), Limits {}, verdict), nullptr);
    EXPECT_EQ (verdict.problem, Problem::encoding);
}

// Writes a tree as one line for comparison: text in quotes, an element as its tag with the
// attributes in stored order, then its children and a short closing mark. Neighbouring text
// elements show as separate quoted pieces, so a wrong split or join is visible. Nothing is
// escaped, so line ends and quotes appear as they are stored.
std::string describe (const juce::XmlElement& element)
{
    if (element.isTextElement())
        return "'" + element.getText().toStdString() + "'";

    std::string text = "<" + element.getTagName().toStdString();

    for (int i = 0; i < element.getNumAttributes(); ++i)
        text += " " + element.getAttributeName (i).toStdString() + "='" + element.getAttributeValue (i).toStdString() + "'";

    text += ">";

    for (auto* child : element.getChildIterator())
        text += describe (*child);

    return text + "</>";
}

// The tree is built by the reading that checked the text: what XML says of line ends,
// references, comments, CDATA and blank text, as JUCE's parser built it; stricter than JUCE
// where JUCE was loose.
TEST (BoundedXml, TheTreeComesFromTheReadingThatCheckedIt)
{
    // A CR typed into text becomes LF, also when an LF follows it, but a CR written as a reference
    // stays a CR. Text on both sides of a comment is one piece, while a CDATA section is a piece
    // of its own, even when empty. Blanks are dropped where the whole piece is blank; beside other
    // characters they are kept.
    const struct
    {
        const char* what;
        std::string text;
        const char* tree; // empty: refused
    } cases[] = {
        { "line ends in text become LF, in values they stay", "<a v=\"1\r\n2\">x\r\ny\rz&#13;</a>", "<a v='1\r\n2'>'x\ny\nz\r'</>" },
        { "text runs on across a comment", "<a>x<!-- <b> -->y</a>", "<a>'xy'</>" },
        { "blank text between elements is dropped", "<a>\n  <b/>\n  <!-- c -->\n  <c/>\n</a>", "<a><b></><c></></>" },
        { "blanks around text are kept", "<a> x <b/></a>", "<a>' x '<b></></>" },
        { "a CDATA section is text of its own, read as it stands", "<a>x<![CDATA[<b>&amp;\r\n]]>y<![CDATA[]]></a>",
          "<a>'x''<b>&amp;\r\n''y'''</>" },
        { "references in text and values", "<a v=\"&lt;&#x41;&#66;\">&quot;&apos;&gt;&amp;</a>", "<a v='<AB'>'\"'>&'</>" },
        { "a blank reference is blank text", "<a>&#32;<b/></a>", "<a><b></></>" },
        { "the declaration, comments and instructions before the root", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><?p x?>\n<a b='&quot;'/>",
          "<a b='\"'></>" },
        { "quotes of either kind", "<a b='\"' c=\"'\"/>", "<a b='\"' c='''></>" },
        { "an end tag with blanks", "<a><b></b ></a\n>", "<a><b></></>" },
        { "an end tag of another element", "<a><b></a></b>", "" },
        { "an end tag without a name", "<a></>", "" },
        { "an attribute twice", "<a x=\"1\" x=\"2\"/>", "" },
        { "a processing instruction inside the root", "<a><?p?></a>", "" },
        { "a DOCTYPE inside the root", "<a><!DOCTYPE a></a>", "" },
        { "a NUL in the root", std::string ("<a>x\0</a>", 9), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kx::xml::Verdict verdict;
        // Read from a container because a juce::String would end at the NUL in the last row. Both
        // temporary blocks live until the call has returned, so the pointer taken from the first
        // stays valid.
        const auto element = kx::xml::parseBinary (binaryXmlContainerOf (c.text).getData(), binaryXmlContainerOf (c.text).getSize(), Limits {}, verdict);

        if (*c.tree == 0)
        {
            EXPECT_EQ (element, nullptr);
            EXPECT_EQ (verdict.problem, Problem::malformed) << verdict.reason;
        }
        else
        {
            ASSERT_NE (element, nullptr) << verdict.reason;
            EXPECT_EQ (describe (*element), c.tree);
            // The check by itself must agree with the parse that built the tree.
            EXPECT_EQ (checked (c.text, Limits {}), Problem::none);
        }
    }

    // Each attribute added walks those before it: their number in one element is bounded.
    Limits few;
    // Three attributes pass and a fourth is refused, however many the limit for the whole text
    // would still allow.
    few.maximumAttributesPerElement = 3;
    EXPECT_EQ (checked ("<a b='1' c='2' d='3'/>", few), Problem::none);
    const auto verdict = kx::xml::check ("<a b='1' c='2' d='3' e='4'/>", 27, few);
    EXPECT_EQ (verdict.problem, Problem::tooComplex);
    EXPECT_EQ (verdict.reason, "too complex (more than 3 attributes in one element)");
}

TEST (BoundedXml, ByteOrderMarks)
{
    const auto folder = juce::File::createTempFile ("bounded_xml_bom");
    ASSERT_TRUE (folder.createDirectory());

    // Units of 2 or 4 bytes, with the byte-order mark or without.
    const auto wide = [] (int unitBytes, bool bigEndian, bool withMark, std::initializer_list<int> units)
    {
        return test_support::wideText (std::vector<juce::uint32> (units.begin(), units.end()), unitBytes, bigEndian, withMark);
    };
    const auto utf16 = [&wide] (bool bigEndian, std::initializer_list<int> units) { return wide (2, bigEndian, true, units); };

    // <a v="U+1F600"/>, then the same with the pair broken.
    const std::initializer_list<int> smile { '<', 'a', ' ', 'v', '=', '"', 0xd83d, 0xde00, '"', '/', '>' };
    // U+1F600 does not fit in 16 bits and takes two units: 0x1f600 - 0x10000 = 0xf600, whose upper
    // ten bits give 0xd83d and lower ten bits 0xde00. Either unit without the other is no
    // character.
    const std::initializer_list<int> highAlone { '<', 'a', ' ', 'v', '=', '"', 0xd83d, '"', '/', '>' };
    const std::initializer_list<int> lowAlone { '<', 'a', ' ', 'v', '=', '"', 0xde00, '"', '/', '>' };
    const std::string bomUtf8 = "\xef\xbb\xbf<a v=\"\xf0\x9f\x98\x80\"/>";
    // In 32-bit units the same character is a single unit, without surrogates.
    const std::initializer_list<int> smileIn32 { '<', 'a', ' ', 'v', '=', '"', 0x1f600, '"', '/', '>' };
    const std::initializer_list<int> pastUnicode { '<', 'a', ' ', 'v', '=', '"', 0x110000, '"', '/', '>' };
    auto cutShort = wide (4, false, true, smileIn32);
    // Takes one byte from the last four-byte unit. In little-endian order that byte is a zero, so
    // the value of '>' is still there, and the file must be refused all the same.
    cutShort.setSize (cutShort.getSize() - 1);

    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
        Problem expected;
    } cases[] = {
        { "UTF-8 with its mark", juce::MemoryBlock (bomUtf8.data(), bomUtf8.size()), Problem::none },
        { "UTF-16, little-endian", utf16 (false, smile), Problem::none },
        { "UTF-16, big-endian", utf16 (true, smile), Problem::none },
        { "UTF-16 with a high surrogate alone", utf16 (false, highAlone), Problem::encoding },
        { "UTF-16 with a low surrogate alone", utf16 (true, lowAlone), Problem::encoding },
        // A file without a mark is known by its '<', as XML says: 16- and 32-bit units either way.
        { "UTF-16, little-endian, no mark", wide (2, false, false, smile), Problem::none },
        { "UTF-16, big-endian, no mark", wide (2, true, false, smile), Problem::none },
        { "UTF-32, little-endian", wide (4, false, true, smileIn32), Problem::none },
        { "UTF-32, big-endian", wide (4, true, true, smileIn32), Problem::none },
        { "UTF-32, little-endian, no mark", wide (4, false, false, smileIn32), Problem::none },
        { "UTF-32, big-endian, no mark", wide (4, true, false, smileIn32), Problem::none },
        { "UTF-32 past U+10FFFF", wide (4, false, true, pastUnicode), Problem::encoding },
        { "UTF-32 with a surrogate", wide (4, true, true, highAlone), Problem::encoding },
        { "UTF-32 cut inside its last unit", cutShort, Problem::encoding },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("f.xml");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        kx::xml::Verdict verdict;
        const auto element = kx::xml::parseFile (file, Limits {}, verdict);
        EXPECT_EQ (verdict.problem, c.expected) << verdict.reason;

        if (c.expected == Problem::none)
        {
            ASSERT_NE (element, nullptr);
            // The accepted files hold the same character in different encodings, so one expected
            // value serves them all.
            EXPECT_EQ (element->getStringAttribute ("v"), juce::String::charToString (0x1f600));
        }
    }

    // A string is text already: a mark at its start is not markup, as before.
    kx::xml::Verdict verdict;
    // Dropping the mark is part of reading a file. The string parse sees it as the first
    // character, and that is not a '<'.
    EXPECT_EQ (kx::xml::parse (juce::String::fromUTF8 (bomUtf8.data(), (int) bomUtf8.size()), Limits {}, verdict), nullptr);
    EXPECT_EQ (verdict.problem, Problem::notXml);

    folder.deleteRecursively();
}

TEST (BoundedXml, SizesReadAsAUserWould)
{
    EXPECT_EQ (kx::xml::describeSize (12), "12 bytes");
    EXPECT_EQ (kx::xml::describeSize (1536), "1.5 KB");
    EXPECT_EQ (kx::xml::describeSize (8u * 1024u * 1024u), "8 MB");
    // The five extra bytes vanish in the rounding, which is why a size and its limit are worded
    // together below.
    EXPECT_EQ (kx::xml::describeSize (300u * 1024u * 1024u + 5), "300 MB");

    // A size refused against a limit never reads the same as the limit.
    const struct { juce::uint64 size, limit; const char* sizeInWords; const char* limitInWords; } pairs[] = {
        { 65540, 65536, "65,540 bytes", "65,536 bytes" },
        { 300u * 1024u * 1024u + 5, 300u * 1024u * 1024u, "314,572,805 bytes", "314,572,800 bytes" },
        { 200u * 1024u, 64u * 1024u, "200 KB", "64 KB" },
        { 64u * 1024u, 64u * 1024u, "64 KB", "64 KB" },
        { 12, 8, "12 bytes", "8 bytes" },
    };
    for (const auto& p : pairs)
    {
        // 65,540 and 65,536 would both read 64 KB, so both are written out in bytes. 200 KB and 64
        // KB already differ and stay short, and two equal sizes keep the short form as well.
        const auto [size, limit] = kx::xml::describeSizes (p.size, p.limit);
        EXPECT_EQ (size, p.sizeInWords);
        EXPECT_EQ (limit, p.limitInWords);
    }
}
} // namespace
