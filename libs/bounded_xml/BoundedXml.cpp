#include "bounded_xml/BoundedXml.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kx::xml
{
namespace
{
Verdict refuse (Problem problem, const juce::String& reason)
{
    return { problem, reason };
}

/** The length of the UTF-8 sequence at p and its code point; 0 when it is not the shortest
    form of a character (overlong forms, surrogates, code points past U+10FFFF, stray or missing
    continuation bytes). JUCE's own decoder reads overlong forms of '<' and '"' as those
    characters, which is why nothing here leaves that reading to it. */
int decodeUtf8 (const unsigned char* p, const unsigned char* end, juce::uint32& codePoint) noexcept
{
    const auto lead = *p;

    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }

    int length = 0;
    unsigned char lowest = 0x80, highest = 0xbf; // the range of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, lowest = lead == 0xe0 ? 0xa0 : 0x80, highest = lead == 0xed ? 0x9f : 0xbf;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, lowest = lead == 0xf0 ? 0x90 : 0x80, highest = lead == 0xf4 ? 0x8f : 0xbf;
    else
        return 0;

    if (end - p < length || p[1] < lowest || p[1] > highest)
        return 0;

    codePoint = lead & (0xff >> (length + 1));

    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
            return 0;

        codePoint = (codePoint << 6) | (p[i] & 0x3fu);
    }

    return length;
}

void appendUtf8 (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

/** Where the text stops being UTF-8 in its shortest forms, or null. */
const char* findBrokenUtf8 (const char* text, const char* end) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* last = reinterpret_cast<const unsigned char*> (end);

    while (p < last)
    {
        if (*p < 0x80)
        {
            ++p;
            continue;
        }

        juce::uint32 ignored;
        const auto length = decodeUtf8 (p, last, ignored);

        if (length == 0)
            return reinterpret_cast<const char*> (p);

        p += length;
    }

    return nullptr;
}

juce::String fromUtf8 (std::string_view bytes)
{
    return bytes.empty() ? juce::String() : juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

/** The one reading of outside XML: a single forward pass over UTF-8 already checked for shortest
    forms, which builds the tree as it goes (or only checks, without a tree). No recursion: the open
    elements are a stack of their own, bounded by the depth limit, so every tree it returns can be
    destroyed or turned into a ValueTree (both recurse per level) safely.

    The tree is the one JUCE's parser builds from the same valid text: blank text between
    elements is dropped, text runs on across comments, CR LF and lone CR in text become LF, a CDATA
    section is a text element of its own. Where XML is stricter than JUCE (end tags must match,
    attributes must not repeat, entities are in lower case) this reader is strict; where JUCE is
    looser in a way that harms nothing (a blank after '<', what follows the document element),
    it reads as JUCE did before. */
class Reader
{
public:
    Reader (const char* begin, const char* end, const Limits& limitsToUse, bool buildTree)
        : start (begin), position (begin), last (end), limits (limitsToUse), build (buildTree) {}

    Verdict run()
    {
        if (! skipProlog())
            return damaged ("an unterminated comment");

        if (atEnd())
            return refuse (Problem::empty, "empty");

        if (startsWith ("<!"))
            return startsWith ("<!DOCTYPE") ? refuse (Problem::documentType, "a document with a document type declaration (DOCTYPE), which is not accepted")
                                            : refuse (Problem::notXml, "not XML");

        if (*position != '<' || ! isNameStartAfterBracket())
            return refuse (Problem::notXml, "not XML");

        if (! readOpeningTag())
            return refusal;

        while (! open.empty())
            if (! readContent())
                return refusal;

        return {};
    }

    std::unique_ptr<juce::XmlElement> takeTree() { return std::move (root); }

private:
    /** An element whose end tag is still to come, with the children read so far. They are
        attached when it ends, last first: XmlElement appends by walking all the children before,
        and prepends at once. */
    struct OpenElement
    {
        juce::XmlElement* element;
        std::string_view name;
        std::vector<std::unique_ptr<juce::XmlElement>> children;

        void attachChildren()
        {
            if (element != nullptr)
                for (auto child = children.rbegin(); child != children.rend(); ++child)
                    element->prependChildElement (child->release());

            children.clear();
        }
    };

    static bool isBlank (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    static bool isNameChar (char c) noexcept
    {
        const auto u = (unsigned char) c;
        return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool atEnd() const noexcept { return position >= last; }

    bool startsWith (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);
        return (size_t) (last - position) >= length && std::memcmp (position, literal, length) == 0;
    }

    /** Moves past the terminator; false (at the end) when there is none. */
    bool skipPast (const char* terminator) noexcept
    {
        const std::string_view rest (position, (size_t) (last - position));
        const auto found = rest.find (terminator);

        if (found == std::string_view::npos)
        {
            position = last;
            return false;
        }

        position += found + std::strlen (terminator);
        return true;
    }

    void skipBlanks() noexcept
    {
        while (! atEnd() && isBlank (*position))
            ++position;
    }

    std::string_view readName() noexcept
    {
        const auto* first = position;

        while (! atEnd() && isNameChar (*position))
            ++position;

        return { first, (size_t) (position - first) };
    }

    /** Blanks, comments and processing instructions (the XML declaration among them). */
    bool skipProlog() noexcept
    {
        for (;;)
        {
            skipBlanks();

            if (startsWith ("<!--"))
            {
                position += 4;

                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                position += 2;

                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    /** At a '<': whether a name follows, after blanks as JUCE allowed. */
    bool isNameStartAfterBracket() const noexcept
    {
        auto* p = position + 1;

        while (p < last && isBlank (*p))
            ++p;

        return p < last && isNameChar (*p);
    }

    /** At the '<' of an opening tag: reads the tag, its attributes and, unless it closes itself,
        leaves the element open. */
    bool readOpeningTag()
    {
        if ((int) open.size() >= limits.maximumDepth)
            return fail (refuse (Problem::tooDeep, "nested deeper than " + juce::String (limits.maximumDepth) + " levels"));

        if (! countNode())
            return false;

        ++position;
        skipBlanks();
        const auto name = readName();

        if (! countName (name))
            return false;

        juce::XmlElement* element = nullptr;

        if (build)
        {
            auto made = std::make_unique<juce::XmlElement> (fromUtf8 (name));
            element = made.get();

            if (open.empty())
                root = std::move (made);
            else
                open.back().children.push_back (std::move (made));
        }

        attributeNames.clear();

        for (;;)
        {
            skipBlanks();

            if (atEnd())
                return fail (damaged ("a broken tag"));

            if (startsWith ("/>"))
            {
                position += 2;
                return true;
            }

            if (*position == '>')
            {
                ++position;
                open.push_back ({ element, name, {} });
                return true;
            }

            const auto* attributeStart = position;
            const auto attribute = readName();

            if (attribute.empty())
                return fail (damaged ("a broken tag"));

            if (! countAttribute() || ! countName (attribute))
                return false;

            if (! attributeNames.insert (attribute).second)
            {
                position = attributeStart;
                return fail (damaged (("the attribute \"" + std::string (attribute) + "\" twice").c_str()));
            }

            skipBlanks();

            if (atEnd() || *position != '=')
                return fail (damaged ("a broken tag"));

            ++position;
            skipBlanks();

            if (atEnd() || (*position != '"' && *position != '\''))
                return fail (damaged ("a broken tag"));

            if (! readQuotedValue())
                return false;

            if (build)
                element->setAttribute (juce::Identifier (fromUtf8 (attribute)), fromUtf8 (value));
        }
    }

    /** At the opening quote: the value, references replaced, into value. */
    bool readQuotedValue()
    {
        const auto quote = *position++;
        const auto* valueStart = position;
        int valueReferences = 0;
        value.clear();

        for (;;)
        {
            const auto* run = position;

            while (! atEnd() && *position != quote && *position != '&')
                ++position;

            value.append (run, (size_t) (position - run));

            if (atEnd())
                return fail (damaged ("a broken tag"));

            if (*position == quote)
                break;

            juce::uint32 character;

            if (! readReference (character))
                return false;

            appendUtf8 (value, character);
            ++valueReferences;
        }

        if (valueReferences > 0 && (size_t) (position - valueStart) > limits.maximumEscapedValueBytes)
        {
            const auto [size, limit] = describeSizes ((juce::uint64) (position - valueStart), limits.maximumEscapedValueBytes);
            return fail (refuse (Problem::tooComplex, "too complex (a value of " + size + " with references; at most " + limit + " is read)"));
        }

        ++position;
        return true;
    }

    /** In the innermost open element: reads up to and through its next tag (an opening tag, or
        its end tag, which closes it). */
    bool readContent()
    {
        text.clear();
        bool textHasContent = false;

        const auto flushText = [&]
        {
            if (build && textHasContent)
                open.back().children.emplace_back (juce::XmlElement::createTextElement (fromUtf8 (text)));

            text.clear();
            textHasContent = false;
        };

        for (;;)
        {
            if (atEnd())
                return fail (damaged ("its end cut short"));

            const auto c = *position;

            if (c == '&')
            {
                juce::uint32 character;

                if (! readReference (character))
                    return false;

                appendUtf8 (text, character);
                textHasContent = textHasContent || ! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) character);
                continue;
            }

            if (c != '<')
            {
                // Text: line ends as XML has them, one LF for CR LF or a lone CR.
                if (c == '\r')
                {
                    text += '\n';
                    position += (last - position > 1 && position[1] == '\n') ? 2 : 1;
                    continue;
                }

                if ((unsigned char) c < 0x80)
                {
                    const auto* run = position;

                    while (position < last && (unsigned char) *position < 0x80 && *position != '<' && *position != '&' && *position != '\r')
                    {
                        textHasContent = textHasContent || ! juce::CharacterFunctions::isWhitespace (*position);
                        ++position;
                    }

                    text.append (run, (size_t) (position - run));
                    continue;
                }

                juce::uint32 character;
                const auto length = decodeUtf8 (reinterpret_cast<const unsigned char*> (position),
                                                reinterpret_cast<const unsigned char*> (last), character);
                text.append (position, (size_t) length);
                position += length;
                textHasContent = textHasContent || ! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) character);
                continue;
            }

            if (startsWith ("<!--"))
            {
                position += 4;

                if (! skipPast ("-->"))
                    return fail (damaged ("its end cut short"));

                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                flushText();

                if (! countNode())
                    return false;

                position += 9;
                const auto* contentStart = position;

                if (! skipPast ("]]>"))
                    return fail (damaged ("its end cut short"));

                if (build)
                    open.back().children.emplace_back (
                        juce::XmlElement::createTextElement (fromUtf8 ({ contentStart, (size_t) (position - 3 - contentStart) })));

                continue;
            }

            if (startsWith ("</"))
            {
                flushText();
                const auto* tagStart = position;
                position += 2;
                const auto name = readName();
                skipBlanks();

                if (name != open.back().name || atEnd() || *position != '>')
                {
                    position = tagStart;
                    return fail (damaged (atEnd() ? "its end cut short" : "an end tag that does not match its element"));
                }

                ++position;
                open.back().attachChildren();
                open.pop_back();
                return true;
            }

            // A processing instruction inside the element is refused: JUCE 7's parser never
            // returned from one followed by text, and whatever stored one was not this program.
            if (! isNameStartAfterBracket())
                return fail (damaged ("a broken tag"));

            flushText();
            return readOpeningTag();
        }
    }

    /** At an '&': reads a reference as XML defines it (entity names in lower case, an 'x' before
        hexadecimal digits) into character. False with the refusal set for anything else. */
    bool readReference (juce::uint32& character)
    {
        if (++references > limits.maximumReferences)
            return tooMany (limits.maximumReferences, "entity and character references");

        static constexpr struct
        {
            const char* name;
            char character;
        } entities[] = { { "&lt;", '<' }, { "&gt;", '>' }, { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' } };

        for (const auto& entity : entities)
        {
            if (startsWith (entity.name))
            {
                position += std::strlen (entity.name);
                character = (juce::uint32) entity.character;
                return true;
            }
        }

        if (startsWith ("&#"))
        {
            const auto hexadecimal = startsWith ("&#x");
            // No more digits than JUCE writes or ever read.
            const auto mostDigits = hexadecimal ? 8 : 12;
            const auto* p = position + (hexadecimal ? 3 : 2);
            juce::int64 code = 0;
            int digits = 0;

            for (; p < last && *p != ';' && digits < mostDigits; ++p, ++digits)
            {
                const auto digit = hexadecimal ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                               : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

                if (digit < 0)
                    break;

                code = code * (hexadecimal ? 16 : 10) + digit;
            }

            if (digits > 0 && p < last && *p == ';')
            {
                // A code point; not 0, which would end the text, nor a surrogate.
                if (code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff))
                {
                    position = p + 1;
                    character = (juce::uint32) code;
                    return true;
                }

                return badReference ("a character reference " + quoted (position, p + 1) + " of no character");
            }

            return badReference ("a broken character reference " + quoted (position, p));
        }

        // Shaped like an entity, it is named; otherwise only its '&' is.
        const auto* p = position + 1;

        while (p < last && p - position <= 32 && isNameChar (*p))
            ++p;

        if (p > position + 1 && p < last && *p == ';')
            return badReference ("an unknown entity " + quoted (position, p + 1));

        return badReference ("an '&' that begins no entity or character reference");
    }

    static juce::String quoted (const char* from, const char* to)
    {
        // Cut at a character's end: the reason is shown to the user.
        while (to > from && ((unsigned char) to[-1] & 0xc0) == 0x80)
            --to;

        if (to > from && (unsigned char) to[-1] >= 0xc0)
            --to;

        return "\"" + juce::String::fromUTF8 (from, (int) (to - from)) + "\"";
    }

    bool badReference (const juce::String& what)
    {
        return fail (refuse (Problem::unknownEntity,
                             "damaged XML (" + what + " at byte " + juce::String ((juce::int64) (position - start))
                                 + "; only &lt; &gt; &amp; &quot; &apos; and numeric character references are read)"));
    }

    bool tooMany (int limit, const char* what)
    {
        return fail (refuse (Problem::tooComplex, "too complex (more than " + juce::String (limit) + " " + what + ")"));
    }

    bool countAttribute()
    {
        if (++attributes > limits.maximumAttributes)
            return tooMany (limits.maximumAttributes, "attributes");

        // Each attribute added to an element walks those before it.
        if ((int) attributeNames.size() >= limits.maximumAttributesPerElement)
            return tooMany (limits.maximumAttributesPerElement, "attributes in one element");

        return true;
    }

    bool countNode()
    {
        return ++nodes <= limits.maximumNodes || tooMany (limits.maximumNodes, "elements");
    }

    bool countName (std::string_view name)
    {
        if (names.size() < (size_t) limits.maximumNames || names.count (name) > 0)
        {
            names.insert (name);
            return true;
        }

        return tooMany (limits.maximumNames, "different names");
    }

    Verdict damaged (const char* what) const
    {
        return refuse (Problem::malformed,
                       "damaged XML (" + juce::String::fromUTF8 (what) + " at byte " + juce::String ((juce::int64) (position - start)) + ")");
    }

    bool fail (const Verdict& verdict)
    {
        refusal = verdict;
        return false;
    }

    const char* const start;
    const char* position;
    const char* const last;
    const Limits limits;
    const bool build;

    std::unique_ptr<juce::XmlElement> root;
    std::vector<OpenElement> open;
    std::string text, value;
    std::unordered_set<std::string_view> attributeNames;

    int nodes = 0, attributes = 0, references = 0;
    std::unordered_set<std::string_view> names;
    Verdict refusal;
};

Verdict tooLarge (size_t numBytes, const Limits& limits)
{
    const auto [size, limit] = describeSizes (numBytes, limits.maximumBytes);
    return refuse (Problem::tooLarge, "too large (" + size + "; at most " + limit + " is read)");
}

/** Checks the bytes and, when they are accepted and a tree is wanted, builds it from the same
    reading. */
Verdict read (const char* utf8, size_t numBytes, const Limits& limits, std::unique_ptr<juce::XmlElement>* tree)
{
    if (numBytes > limits.maximumBytes)
        return tooLarge (numBytes, limits);

    if (utf8 == nullptr || numBytes == 0)
        return refuse (Problem::empty, "empty");

    const auto* nul = static_cast<const char*> (std::memchr (utf8, 0, numBytes));
    const auto* end = nul != nullptr ? nul : utf8 + numBytes;

    // Another kind of file (an image, a sound) is named as such, whatever its bytes.
    auto* first = utf8;

    while (first < end && (*first == ' ' || (*first >= 9 && *first <= 13)))
        ++first;

    if (first < end && *first != '<')
        return refuse (Problem::notXml, "not XML");

    if (const auto* broken = findBrokenUtf8 (utf8, end))
        return refuse (Problem::encoding, "damaged text (not UTF-8 at byte " + juce::String ((juce::int64) (broken - utf8)) + ")");

    Reader reader (utf8, end, limits, tree != nullptr);
    const auto verdict = reader.run();

    if (tree != nullptr)
        *tree = verdict.accepted() ? reader.takeTree() : nullptr;

    return verdict;
}

std::unique_ptr<juce::XmlElement> parseBytes (const char* utf8, size_t numBytes, const Limits& limits, Verdict& verdict)
{
    std::unique_ptr<juce::XmlElement> tree;
    verdict = read (utf8, numBytes, limits, &tree);
    return tree;
}

/** How a file's text is encoded, from its first bytes: a byte-order mark, or (as XML's own rule
    for a file without one) the '<' every document starts with, read in 16- or 32-bit units. */
struct TextEncoding
{
    int unitBytes = 1; // 1 for UTF-8, 2 for UTF-16, 4 for UTF-32
    bool bigEndian = false;
    size_t markBytes = 0;
};

TextEncoding findEncoding (const unsigned char* d, size_t size)
{
    constexpr int nonZero = -1; // any byte but 0

    const auto startsWith = [d, size] (std::initializer_list<int> bytes)
    {
        if (size < bytes.size())
            return false;

        size_t i = 0;

        for (const auto b : bytes)
        {
            const auto matches = b == nonZero ? d[i] != 0 : d[i] == (unsigned char) b;

            if (! matches)
                return false;

            ++i;
        }

        return true;
    };

    if (startsWith ({ 0x00, 0x00, 0xfe, 0xff })) return { 4, true, 4 };
    if (startsWith ({ 0xff, 0xfe, 0x00, 0x00 })) return { 4, false, 4 };
    if (startsWith ({ 0xfe, 0xff })) return { 2, true, 2 };
    if (startsWith ({ 0xff, 0xfe })) return { 2, false, 2 };
    if (startsWith ({ 0xef, 0xbb, 0xbf })) return { 1, false, 3 };
    if (startsWith ({ 0x00, 0x00, 0x00, '<' })) return { 4, true, 0 };
    if (startsWith ({ '<', 0x00, 0x00, 0x00 })) return { 4, false, 0 };
    if (startsWith ({ 0x00, '<', 0x00, nonZero })) return { 2, true, 0 };
    if (startsWith ({ '<', 0x00, nonZero, 0x00 })) return { 2, false, 0 };
    return {};
}

/** UTF-16 or UTF-32 text, after its mark, as UTF-8; false when it is damaged (an unpaired
    surrogate, a code point past U+10FFFF, a last unit cut short). A NUL ends the text. */
bool wideTextToUtf8 (const unsigned char* data, size_t numBytes, const TextEncoding& encoding, std::string& out)
{
    const auto unitBytes = (size_t) encoding.unitBytes;
    const auto unitAt = [&] (size_t i)
    {
        juce::uint32 unit = 0;
        for (size_t b = 0; b < unitBytes; ++b)
            unit |= (juce::uint32) data[i + b] << (8 * (encoding.bigEndian ? unitBytes - 1 - b : b));
        return unit;
    };

    if ((numBytes - encoding.markBytes) % unitBytes != 0)
        return false;

    out.reserve (numBytes * 3 / 2);

    for (size_t i = encoding.markBytes; i + unitBytes <= numBytes; i += unitBytes)
    {
        auto unit = unitAt (i);

        if (unit == 0)
            break;

        if ((unit >= 0xdc00 && unit <= 0xdfff) || unit > 0x10ffff)
            return false;

        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            if (unitBytes != 2 || i + 2 * unitBytes > numBytes)
                return false;

            const auto low = unitAt (i + unitBytes);

            if (low < 0xdc00 || low > 0xdfff)
                return false;

            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            i += unitBytes;
        }

        appendUtf8 (out, unit);
    }

    return true;
}

// AudioProcessor::copyXmlToBinary's header: "VC2!" then the text's length, both little-endian.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr size_t binaryXmlHeaderSize = 8;
} // namespace

Verdict check (const char* utf8, size_t numBytes, const Limits& limits)
{
    return read (utf8, numBytes, limits, nullptr);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits, Verdict& verdict)
{
    // The string's own bytes, to its end: never a length measured by decoding them again.
    const auto* bytes = text.toRawUTF8();
    return parseBytes (bytes, std::strlen (bytes), limits, verdict);
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits, Verdict& verdict)
{
    juce::FileInputStream stream (file);

    if (! file.existsAsFile() || stream.failedToOpen())
    {
        verdict = refuse (Problem::empty, file.existsAsFile() ? "unreadable" : "missing");
        return nullptr;
    }

    if (const auto length = stream.getTotalLength(); length > (juce::int64) limits.maximumBytes)
    {
        verdict = tooLarge ((size_t) length, limits);
        return nullptr;
    }

    // A file that grows while it is read is still read no further than the limit allows.
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes, (juce::int64) limits.maximumBytes + 1);

    if (bytes.getSize() > limits.maximumBytes)
    {
        verdict = tooLarge (bytes.getSize(), limits);
        return nullptr;
    }

    const auto* data = static_cast<const unsigned char*> (bytes.getData());
    const auto size = bytes.getSize();

    // UTF-16 or UTF-32, with a byte-order mark or without, as a text editor may save it.
    const auto encoding = findEncoding (data, size);

    if (encoding.unitBytes > 1)
    {
        std::string utf8;

        if (! wideTextToUtf8 (data, size, encoding, utf8))
        {
            verdict = refuse (Problem::encoding, encoding.unitBytes == 2 ? "damaged text (not UTF-16)" : "damaged text (not UTF-32)");
            return nullptr;
        }

        return parseBytes (utf8.data(), utf8.size(), limits, verdict);
    }

    return parseBytes (reinterpret_cast<const char*> (data) + encoding.markBytes, size - encoding.markBytes, limits, verdict);
}

std::unique_ptr<juce::XmlElement> parseBinary (const void* data, size_t numBytes, const Limits& limits, Verdict& verdict)
{
    if (numBytes > binaryXmlHeaderSize + limits.maximumBytes)
    {
        verdict = tooLarge (numBytes, limits);
        return nullptr;
    }

    if (data == nullptr || numBytes <= binaryXmlHeaderSize || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
    {
        verdict = refuse (numBytes == 0 ? Problem::empty : Problem::notXml, numBytes == 0 ? "empty" : "not XML");
        return nullptr;
    }

    const auto* text = static_cast<const char*> (data) + binaryXmlHeaderSize;
    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto available = numBytes - binaryXmlHeaderSize;

    // The header's length may lie either way: only the bytes that are there are read, as JUCE does.
    if (declared == 0 || declared > (size_t) std::numeric_limits<int>::max())
    {
        verdict = refuse (Problem::malformed, "damaged XML (its length is wrong)");
        return nullptr;
    }

    return parseBytes (text, juce::jmin (declared, available), limits, verdict);
}

juce::String describeSize (size_t numBytes)
{
    constexpr size_t kilo = 1024, mega = kilo * 1024;

    const auto inUnits = [numBytes] (size_t unit, const char* name)
    {
        const auto units = (double) numBytes / (double) unit;

        if (numBytes % unit == 0 || numBytes >= 10 * unit)
            return juce::String (juce::roundToInt (units)) + name;

        return juce::String (units, 1) + name;
    };

    if (numBytes >= mega)
        return inUnits (mega, " MB");

    if (numBytes >= kilo)
        return inUnits (kilo, " KB");

    return juce::String ((juce::int64) numBytes) + " bytes";
}

std::pair<juce::String, juce::String> describeSizes (juce::uint64 numBytes, juce::uint64 limit)
{
    const auto size = describeSize ((size_t) numBytes);
    const auto limitInWords = describeSize ((size_t) limit);

    if (size != limitInWords || numBytes == limit)
        return { size, limitInWords };

    const auto exact = [] (juce::uint64 bytes)
    {
        auto digits = juce::String (bytes);
        for (auto position = digits.length() - 3; position > 0; position -= 3)
            digits = digits.substring (0, position) + "," + digits.substring (position);
        return digits + " bytes";
    };

    return { exact (numBytes), exact (limit) };
}
} // namespace kx::xml
