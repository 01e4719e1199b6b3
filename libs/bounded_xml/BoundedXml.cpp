#include "bounded_xml/BoundedXml.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

namespace kx::xml
{
namespace
{
Verdict refuse (Problem problem, const juce::String& reason)
{
    return { problem, reason };
}

/** One forward pass over the text, following the grammar JUCE's parser reads: the prolog
    (blanks, comments, processing instructions), then one document element. Inside tags it
    accepts only names, blanks and quoted attribute values, so every '<' it counts as an element
    is one JUCE builds, and none that JUCE builds is skipped as a quoted value or comment.
    Every '&' in content and in values must begin a reference that JUCE reads as one character,
    so that JUCE never reads a name on to a ';' elsewhere in the text.
    A processing instruction inside the element is refused: JUCE 7's parser never returns from
    one that is followed by text. */
class Scanner
{
public:
    Scanner (const char* begin, const char* end, const Limits& limitsToUse)
        : start (begin), position (begin), last (end), limits (limitsToUse) {}

    Verdict run()
    {
        if (! skipProlog())
            return damaged ("an unterminated comment");

        if (atEnd())
            return refuse (Problem::empty, "empty");

        if (startsWith ("<!") )
            return startsWith ("<!DOCTYPE") ? refuse (Problem::documentType, "a document with a document type declaration (DOCTYPE), which is not accepted")
                                            : refuse (Problem::notXml, "not XML");

        if (*position != '<' || ! isNameStartAfterBracket())
            return refuse (Problem::notXml, "not XML");

        for (int depth = 0;;)
        {
            // At the '<' of an opening tag.
            if (++depth > limits.maximumDepth)
                return refuse (Problem::tooDeep, "nested deeper than " + juce::String (limits.maximumDepth) + " levels");

            const auto tag = readOpeningTag();

            if (tag == Tag::refused)
                return refusal;

            if (tag == Tag::damaged)
                return damaged ("a broken tag");

            if (tag == Tag::selfClosed && --depth == 0)
                return {};

            // In the content of the innermost open element: find the next tag.
            for (;;)
            {
                const auto next = readContentUpToTag();

                if (next == Content::refused)
                    return refusal;

                if (next == Content::damaged)
                    return damaged (atEnd() ? "its end cut short" : "a broken tag");

                if (next == Content::openingTag)
                    break;

                if (--depth == 0) // a closing tag
                    return {};
            }
        }
    }

private:
    enum class Tag { open, selfClosed, damaged, refused };
    enum class Content { openingTag, closingTag, damaged, refused };

    static bool isBlank (char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    // JUCE's identifier characters; every byte of a multi-byte character counts, so a name is
    // never ended early here where JUCE would read on.
    static bool isNameChar (char c) noexcept
    {
        const auto u = (unsigned char) c;
        return u >= 0x80 || juce::CharacterFunctions::isLetterOrDigit ((char) u) || c == '_' || c == '-' || c == ':' || c == '.';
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
        const auto length = std::strlen (terminator);

        for (; (size_t) (last - position) >= length; ++position)
        {
            if (std::memcmp (position, terminator, length) == 0)
            {
                position += length;
                return true;
            }
        }

        position = last;
        return false;
    }

    void skipBlanks() noexcept
    {
        while (! atEnd() && isBlank (*position))
            ++position;
    }

    /** The name at the position, which is moved past it; empty when there is none. */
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

    /** At a '<': whether a name follows, after blanks as JUCE allows. */
    bool isNameStartAfterBracket() const noexcept
    {
        auto* p = position + 1;

        while (p < last && isBlank (*p))
            ++p;

        return p < last && isNameChar (*p);
    }

    Tag readOpeningTag()
    {
        if (! countNode())
            return Tag::refused;

        ++position;
        skipBlanks();

        if (! countName (readName()))
            return Tag::refused;

        for (;;)
        {
            skipBlanks();

            if (atEnd())
                return Tag::damaged;

            if (startsWith ("/>"))
            {
                position += 2;
                return Tag::selfClosed;
            }

            if (*position == '>')
            {
                ++position;
                return Tag::open;
            }

            const auto name = readName();

            if (name.empty())
                return Tag::damaged;

            if (! countAttribute() || ! countName (name))
                return Tag::refused;

            skipBlanks();

            if (atEnd() || *position != '=')
                return Tag::damaged;

            ++position;
            skipBlanks();

            if (atEnd() || (*position != '"' && *position != '\''))
                return Tag::damaged;

            if (const auto value = readQuotedValue(); value != Tag::open)
                return value;
        }
    }

    /** At the opening quote; open when the value was read whole. */
    Tag readQuotedValue()
    {
        const auto quote = *position++;
        const auto* valueStart = position;
        int valueReferences = 0;

        for (;;)
        {
            if (atEnd())
                return Tag::damaged;

            if (*position == quote)
                break;

            if (*position == '&')
            {
                if (! readReference())
                    return Tag::refused;

                ++valueReferences;
                continue;
            }

            ++position;
        }

        if (valueReferences > 0 && (size_t) (position - valueStart) > limits.maximumEscapedValueBytes)
        {
            const auto [size, limit] = describeSizes ((juce::uint64) (position - valueStart), limits.maximumEscapedValueBytes);
            refusal = refuse (Problem::tooComplex, "too complex (a value of " + size + " with references; at most " + limit + " is read)");
            return Tag::refused;
        }

        ++position;
        return Tag::open;
    }

    Content readContentUpToTag()
    {
        for (;;)
        {
            while (! atEnd() && *position != '<' && *position != '&')
                ++position;

            if (atEnd())
                return Content::damaged;

            if (*position == '&')
            {
                if (! readReference())
                    return Content::refused;
            }
            else if (startsWith ("<!--"))
            {
                position += 4;

                if (! skipPast ("-->"))
                    return Content::damaged;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! countNode())
                    return Content::refused;

                position += 9;

                if (! skipPast ("]]>"))
                    return Content::damaged;
            }
            else if (startsWith ("</"))
            {
                return skipPast (">") ? Content::closingTag : Content::damaged;
            }
            else
            {
                return isNameStartAfterBracket() ? Content::openingTag : Content::damaged;
            }
        }
    }

    /** At an '&': moves past a reference that JUCE reads as one character, as XML defines it
        (entity names in lower case, an 'x' before hexadecimal digits). False with the refusal
        set for anything else. */
    bool readReference()
    {
        if (++references > limits.maximumReferences)
            return tooMany (limits.maximumReferences, "entity and character references");

        for (const auto* entity : { "&lt;", "&gt;", "&amp;", "&quot;", "&apos;" })
        {
            if (startsWith (entity))
            {
                position += std::strlen (entity);
                return true;
            }
        }

        if (startsWith ("&#"))
        {
            const auto hexadecimal = startsWith ("&#x");
            // JUCE reads no more digits than these.
            const auto mostDigits = hexadecimal ? 8 : 12;
            const auto* p = position + (hexadecimal ? 3 : 2);
            juce::int64 code = 0;
            int digits = 0;

            for (; p < last && *p != ';' && digits < mostDigits; ++p, ++digits)
            {
                const auto value = hexadecimal ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                               : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

                if (value < 0)
                    break;

                code = code * (hexadecimal ? 16 : 10) + value;
            }

            if (digits > 0 && p < last && *p == ';')
            {
                // A code point; not 0, which would end JUCE's string, nor a surrogate.
                if (code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff))
                {
                    position = p + 1;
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
        return "\"" + juce::String::fromUTF8 (from, (int) (to - from)) + "\"";
    }

    bool badReference (const juce::String& what)
    {
        refusal = refuse (Problem::unknownEntity,
                          "damaged XML (" + what + " at byte " + juce::String ((juce::int64) (position - start))
                              + "; only &lt; &gt; &amp; &quot; &apos; and numeric character references are read)");
        return false;
    }

    bool tooMany (int limit, const char* what)
    {
        refusal = refuse (Problem::tooComplex, "too complex (more than " + juce::String (limit) + " " + what + ")");
        return false;
    }

    bool countAttribute()
    {
        return ++attributes <= limits.maximumAttributes || tooMany (limits.maximumAttributes, "attributes");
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
                       "damaged XML (" + juce::String (what) + " at byte " + juce::String ((juce::int64) (position - start)) + ")");
    }

    const char* const start;
    const char* position;
    const char* const last;
    const Limits limits;

    int nodes = 0, attributes = 0, references = 0;
    std::unordered_set<std::string_view> names;
    Verdict refusal;
};

/** Where the text stops being UTF-8, or null. JUCE's character pointer steps over as many bytes
    as a lead byte announces without looking at them, so a broken sequence could hide a '<' or a
    quote from the parser that a byte-wise scan counts: such text is refused. */
const char* findBrokenUtf8 (const char* text, const char* end) noexcept
{
    for (auto* p = text; p < end;)
    {
        const auto lead = (unsigned char) *p++;

        if (lead < 0x80)
            continue;

        const int following = lead >= 0xc0 && lead < 0xe0 ? 1 : lead >= 0xe0 && lead < 0xf0 ? 2 : lead >= 0xf0 && lead < 0xf8 ? 3 : -1;

        if (following < 0 || end - p < following)
            return p - 1;

        for (int i = 0; i < following; ++i, ++p)
            if (((unsigned char) *p & 0xc0) != 0x80)
                return p;
    }

    return nullptr;
}

Verdict tooLarge (size_t numBytes, const Limits& limits)
{
    const auto [size, limit] = describeSizes (numBytes, limits.maximumBytes);
    return refuse (Problem::tooLarge, "too large (" + size + "; at most " + limit + " is read)");
}

// AudioProcessor::copyXmlToBinary's header: "VC2!" then the text's length, both little-endian.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr size_t binaryXmlHeaderSize = 8;
} // namespace

Verdict check (const char* utf8, size_t numBytes, const Limits& limits)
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
        return refuse (Problem::malformed, "damaged text (not UTF-8 at byte " + juce::String ((juce::int64) (broken - utf8)) + ")");

    return Scanner (utf8, end, limits).run();
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits, Verdict& verdict)
{
    verdict = check (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);

    if (! verdict.accepted())
        return nullptr;

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();

    if (element == nullptr)
        verdict = refuse (Problem::malformed, "damaged XML (" + document.getLastParseError() + ")");

    return element;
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

    return parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()), limits, verdict);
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

    return parse (juce::String::fromUTF8 (text, (int) juce::jmin (declared, available)), limits, verdict);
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
