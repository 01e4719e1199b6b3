/*
 * Makes damaged plug-in states for a fuzz run, each drawn from the run seed and a case index. The
 * constructor parses the seed states and prepares what the cases share: long texts, encoded
 * impulse responses and files on disk. makeCase then picks a kind of damage, from raw bytes over
 * the container and the wrapper's framing to the XML tree, and returns the bytes with a
 * description of what was done. XML steps work on a copy of a parsed seed and can descend into
 * states held as base 64 inside it. Some hostile documents also set mustChangeNothing.
 */
#include "StateMutator.h"

#include "common/ProcessorTestSupport.h"
#include "common/TestWavImages.h"

#include <array>
#include <cmath>
#include <cstring>

namespace state_fuzz
{
namespace
{
using test_support::containerOfText;

/** An element in that container, written with line breaks: JUCE 7.0.5's single-line writer,
    which copyXmlToBinary uses, passes a null pointer to the stream for an element that follows a
    text node and has children of its own (mixed content the mutations make; the product never
    writes it). */
juce::MemoryBlock containerOf (const juce::XmlElement& root)
{
    return containerOfText (root.toString (juce::XmlElement::TextFormat().withoutHeader()));
}

using Rng = std::mt19937_64;

// Both ends can come up, and lowest must not exceed highest: a range from 0 to size - 1 needs a
// size of at least one.
int uniform (Rng& rng, int lowest, int highest)
{
    return std::uniform_int_distribution<int> (lowest, highest) (rng);
}

bool chance (Rng& rng, double probability)
{
    return std::bernoulli_distribution (probability) (rng);
}

// Returns a reference into items, which must not be empty. For an array written in the call the
// reference ends with the full expression, so such results are copied into a variable. An entry
// listed twice is drawn twice as often.
template <typename Container>
const auto& pick (Rng& rng, const Container& items)
{
    return items[(size_t) uniform (rng, 0, (int) std::size (items) - 1)];
}

// Keeps descriptions readable: up to 40 characters stay whole, while 200000 nines become the first
// 37 and then "... (200000 chars)".
juce::String shortened (const juce::String& text)
{
    return text.length() <= 40 ? text : text.substring (0, 37) + "... (" + juce::String (text.length()) + " chars)";
}

/** Every element below root (root included) with its parent; text nodes left out. */
struct Found
{
    // Null for the root, so it must be checked before an element is removed, copied or moved.
    // Neither pointer owns anything, and both belong to the tree they were collected from.
    juce::XmlElement* parent;
    juce::XmlElement* element;
};

// Goes through the tree in document order, a parent before its children, and recurses once per
// level of nesting.
void collect (juce::XmlElement* parent, juce::XmlElement& element, std::vector<Found>& out)
{
    if (element.isTextElement())
        return;

    out.push_back ({ parent, &element });

    for (auto* child : element.getChildIterator())
        collect (&element, *child, out);
}

// The root comes first in the list, so pick always has something to draw from when root is an
// element and not a text node.
std::vector<Found> allElements (juce::XmlElement& root)
{
    std::vector<Found> out;
    collect (nullptr, root, out);
    return out;
}

// Compares tags with their case, and can include the root itself. The list is empty when nothing
// matches, so it has to be tested before pick draws from it.
std::vector<Found> elementsNamed (juce::XmlElement& root, const juce::String& tag)
{
    std::vector<Found> out;
    for (const auto& f : allElements (root))
        if (f.element->getTagName() == tag)
            out.push_back (f);
    return out;
}

// JUCE's own form, not the common one: the byte count in decimal, a dot, then the encoded text.
// hostileBase64 works on that prefix.
juce::String toBase64 (const juce::MemoryBlock& block)
{
    return block.toBase64Encoding();
}

juce::MemoryBlock randomBlock (Rng& rng, size_t size)
{
    juce::MemoryBlock block (size);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (juce::uint8) uniform (rng, 0, 255);
    return block;
}

// Each of the count steps inverts one bit of one byte: 1 << 3 turns 0x41 into 0x49. The same bit
// can be drawn again and is then back as it was, so count is the most that changes. An empty block
// stays as it is, since there is no index to draw.
void flipBytes (Rng& rng, juce::MemoryBlock& block, int count)
{
    if (block.getSize() == 0)
        return;

    auto* bytes = static_cast<juce::uint8*> (block.getData());
    for (int i = 0; i < count; ++i)
        bytes[(size_t) uniform (rng, 0, (int) block.getSize() - 1)] ^= (juce::uint8) (1 << uniform (rng, 0, 7));
}

// Attributes and elements the loader reads, targeted whether or not the seeds carry them.
const std::array<const char*, 9> rootAttributes { "versionNumber", "uiWidth", "monoOn", "cabIrValue", "ultraQualityOn",
                                                  "customIrPath", "customIrWavData", "customIrSampleRate", "childState" };
const std::array<const char*, 13> nestedAttributes { "id", "value", "name", "type", "index", "LAYOUT", "srcFilter", "srcChannel",
                                                     "dstFilter", "dstChannel", "x", "y", "uid" };
} // namespace

//==============================================================================
StateMutator::StateMutator (std::vector<juce::MemoryBlock> seedStates, std::uint64_t seed, juce::File scratchFolder)
    : seeds (std::move (seedStates)), runSeed (seed), scratch (std::move (scratchFolder))
{
    for (const auto& s : seeds)
    {
        // Each parsed seed keeps the index of its bytes in seeds, so makeCase can use either form
        // of the same state. Every seed must parse, because makeCase dereferences the entry.
        auto xml = test_support::xmlOf (s);
        jassert (xml != nullptr);
        seedXml.push_back (std::move (xml));
    }

    // One generator feeds the long block and then both bursts, so a draw added or moved here
    // changes everything made after it for the same seed.
    Rng rng (seed);
    // Digits only, so it serves both as an overlong text and as a number far beyond every numeric
    // type.
    longText = juce::String::repeatedString ("9", 200000);
    // One mebibyte of noise, about 1.4 million characters once encoded.
    longBase64 = toBase64 (randomBlock (rng, 1 << 20));

    // A plausible impulse response: a decaying noise burst of 50 ms at 48 kHz, and one of 20 s,
    // longer than any loader should take in whole.
    auto burst = [&rng] (int length, double rate) {
        std::vector<float> samples ((size_t) length);
        std::normal_distribution<float> noise (0.0f, 0.3f);
        // The level falls to 1/e every 10 ms. At 48000 Hz that is 480 samples, so at the end of
        // 2400 samples the factor is about exp (-5), or 0.007.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = noise (rng) * std::exp (-(float) i / (float) (0.01 * rate));
        return samples;
    };
    validIrBase64 = toBase64 (test_support::makeWavImage ({ burst (2400, 48000.0) }, 48000.0));
    // The low rate keeps twenty seconds at 160000 samples, where 48 kHz would need 960000.
    longIrBase64 = toBase64 (test_support::makeWavImage ({ burst (20 * 8000, 8000.0) }, 8000.0, 16));

    // Files a path in a state may name: a valid response, a damaged one, one that is not audio,
    // one too long, and an empty one.
    scratch.createDirectory();
    // Decoded from the text made above, so the file on disk and the embedded response hold the
    // same bytes.
    juce::MemoryBlock wav;
    wav.fromBase64Encoding (validIrBase64);
    scratch.getChildFile ("valid.wav").replaceWithData (wav.getData(), wav.getSize());
    scratch.getChildFile ("truncated.wav").replaceWithData (wav.getData(), wav.getSize() / 3);
    scratch.getChildFile ("text.wav").replaceWithText ("RIFF but not really a wave file");
    scratch.getChildFile ("empty.wav").replaceWithData (nullptr, 0);
    juce::MemoryBlock longWav;
    longWav.fromBase64Encoding (longIrBase64);
    scratch.getChildFile ("twenty-seconds.wav").replaceWithData (longWav.getData(), longWav.getSize());
}

// Depends only on the seeds, the run seed and the case index, never on earlier cases, so with the
// same build a single case can be made again alone. The numbers come from the standard library's
// distributions, and another library may draw other ones.
FuzzedState StateMutator::makeCase (int caseIndex) const
{
    // The product wraps in 64 bits, and neighbouring cases start from neighbouring values: with
    // run seed 0, case 5 starts the generator from 5.
    Rng rng (runSeed * 0x9E3779B97F4A7C15ull + (std::uint64_t) caseIndex);
    // Needs at least one seed state; with none the range would be 0 to -1.
    const auto seedIndex = (size_t) uniform (rng, 0, (int) seeds.size() - 1);
    // Of the hundred values 8 give random bytes, 22 a damaged container, 12 damaged framing, 10 a
    // hostile document and 48 an XML mutation. The bounds below must stay in rising order, as the
    // first match wins.
    const auto kind = uniform (rng, 0, 99);

    FuzzedState result;

    if (kind < 8)
        result = randomBytes (rng);
    else if (kind < 30)
        result = damagedContainer (rng, seeds[seedIndex]);
    else if (kind < 42)
        result = damagedWrapperFraming (rng, seeds[seedIndex]);
    else if (kind < 52)
        result = hostileDocument (rng, *seedXml[seedIndex]);
    else
        result = xmlMutation (rng, *seedXml[seedIndex]);

    result.description = "case " + juce::String (caseIndex) + ", seed state " + juce::String ((int) seedIndex) + ": "
                         + result.description;
    return result;
}

//==============================================================================
juce::MemoryBlock StateMutator::withWrapperFraming (const juce::MemoryBlock& processorState)
{
    // As JUCE's VST3 wrapper saves it: the processor's bytes, eight zero bytes, its private
    // value tree (the wrapper's bypass switch), that tree's size (64 bits) and the identifier.
    juce::MemoryOutputStream out;
    out.write (processorState.getData(), processorState.getSize());
    out.writeInt64 (0);
    // Taken after the eight zero bytes, so the size written below counts the tree alone. That is
    // why bytesTheWrapperPassesOn has to take off eight more bytes.
    const auto treeStart = out.getDataSize();
    juce::ValueTree privateData (wrapperIdentifier);
    privateData.setProperty ("Bypass", false, nullptr);
    privateData.writeToStream (out);
    out.writeInt64 ((juce::int64) (out.getDataSize() - treeStart));
    // Goes out without a terminating zero, so the block ends exactly with the identifier's last
    // character, where the reader compares it.
    out << wrapperIdentifier;
    return out.getMemoryBlock();
}

std::optional<juce::MemoryBlock> StateMutator::bytesTheWrapperPassesOn (const juce::MemoryBlock& hostBlob)
{
    // JUCE's wrapper: when the blob ends with the identifier, the size before it says how much
    // private data precedes it, and that, the eight zero bytes before it and the framing are cut off.
    auto size = (juce::uint64) hostBlob.getSize();
    const auto* bytes = static_cast<const char*> (hostBlob.getData());
    const auto identifierLength = (juce::uint64) std::strlen (wrapperIdentifier);

    // The length is tested first, which keeps the comparison and the size field inside the blob. A
    // blob that is shorter, or ends in anything else, is passed on whole.
    if (size >= identifierLength + 8
        && juce::String (juce::CharPointer_UTF8 (bytes + size - identifierLength), juce::CharPointer_UTF8 (bytes + size)) == wrapperIdentifier)
    {
        juce::uint64 privateSize = 0;
        // Copied byte by byte because the field can start at any alignment. It is read in the
        // machine's own byte order, while writeInt64 writes little-endian, so the two agree on a
        // little-endian machine.
        std::memcpy (&privateSize, bytes + size - identifierLength - 8, 8);
        jassert (privateSize + identifierLength + 8 <= size); // beyond that JUCE itself reads outside the blob
        // For a state of 100 bytes, a tree of 30 and an identifier of 20 the blob has 166 bytes.
        // This takes off 30 + 20 + 8 and leaves 108; the eight zero bytes then go, and the 100
        // remain.
        size -= privateSize + identifierLength + 8;
        // With a private size near the whole blob fewer than eight bytes are left and the unsigned
        // value wraps: 0 becomes 2^64 - 8, which the cast below turns into -8, so nothing is
        // handed on.
        size -= 8;
    }

    // The wrapper hands the processor (int) size, and nothing when that is not positive.
    const auto handedOn = (int) size;
    if (handedOn <= 0)
        return std::nullopt;

    return juce::MemoryBlock (bytes, (size_t) handedOn);
}

// Changes the blob in place and returns what was done. framingStart is the offset of the first
// byte behind the processor's own state; the bytes before it are not written to in any of the
// cases.
juce::String StateMutator::damageFraming (std::mt19937_64& rng, juce::MemoryBlock& blob, int framingStart)
{
    auto* bytes = static_cast<juce::uint8*> (blob.getData());
    const auto size = (int) blob.getSize();
    const auto identifierLength = (int) std::strlen (wrapperIdentifier);
    // Offset of the 64-bit size: in a blob of 166 bytes with an identifier of 20 characters it is
    // 138. The zero bytes and the tree lie between framingStart and here.
    const auto sizeField = size - identifierLength - 8;

    // Without a byte between the two offsets the ranges below would be empty, so the blob is left
    // as it is.
    if (framingStart < 0 || sizeField <= framingStart)
        return "no framing to damage";

    switch (uniform (rng, 0, 3))
    {
        case 0:
        {
            // The size field and the identifier stay whole, so for a blob from withWrapperFraming
            // the cut still falls at framingStart and the processor gets its own bytes unchanged.
            // A drawn byte can equal the old one.
            const auto changes = uniform (rng, 1, 4);
            for (int i = 0; i < changes; ++i)
                bytes[uniform (rng, framingStart, sizeField - 1)] = (juce::uint8) uniform (rng, 0, 255);
            return juce::String (changes) + " changed bytes in the zero bytes or the private tree";
        }
        case 1:
        {
            // Every private size that JUCE keeps inside the blob: the cut falls anywhere in the
            // processor's bytes or the framing.
            const auto privateSize = (juce::uint64) uniform (rng, 0, sizeField);
            std::memcpy (bytes + sizeField, &privateSize, 8);
            return "private size set to " + juce::String ((juce::int64) privateSize);
        }
        case 2:
            // The mask is never zero, so the byte surely differs and the identifier no longer
            // matches.
            bytes[uniform (rng, sizeField + 8, size - 1)] ^= (juce::uint8) uniform (rng, 1, 255);
            return "damaged identifier: the framing reaches the processor";
        default:
        {
            // At least the last byte goes, and at most the whole framing. A cut just behind the
            // tree's type name ends in the identifier once more, with the eight zero bytes before
            // it read as a private size of 0; the processor then loses the last eight bytes of its
            // own state too.
            const auto length = uniform (rng, framingStart, size - 1);
            blob.setSize ((size_t) length);
            return "framing cut to " + juce::String (length - framingStart) + " bytes";
        }
    }
}

// Returns what the processor would receive, not the blob the host holds. The seed's size is the
// offset where the framing starts.
FuzzedState StateMutator::damagedWrapperFraming (Rng& rng, const juce::MemoryBlock& seed) const
{
    auto blob = withWrapperFraming (seed);
    const auto what = damageFraming (rng, blob, (int) seed.getSize());
    const auto handedOn = bytesTheWrapperPassesOn (blob);
    // An empty block stands for a wrapper that hands nothing on.
    return { handedOn.value_or (juce::MemoryBlock()), "wrapper framing: " + what + ", "
                                                         + juce::String (handedOn ? (int) handedOn->getSize() : 0)
                                                         + " bytes reach the processor" };
}

FuzzedState StateMutator::randomBytes (Rng& rng) const
{
    // Half of the blocks have at most 16 bytes, so lengths just below and above the container's
    // eight-byte header come up often.
    const auto size = (size_t) (chance (rng, 0.5) ? uniform (rng, 0, 16) : uniform (rng, 17, 65536));
    auto block = randomBlock (rng, size);

    // Half of them carry JUCE's magic number, so the size field and the text behind it are read.
    if (size >= 8 && chance (rng, 0.5))
    {
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        const juce::uint8 magic[] = { 0x56, 0x43, 0x32, 0x21 };
        std::copy (std::begin (magic), std::end (magic), bytes);
        return { block, "random bytes behind the magic number, " + juce::String ((int) size) + " bytes" };
    }

    return { block, "random bytes, " + juce::String ((int) size) + " bytes" };
}

FuzzedState StateMutator::damagedContainer (Rng& rng, const juce::MemoryBlock& seed) const
{
    juce::MemoryBlock block (seed);
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    const auto size = (int) block.getSize();

    switch (uniform (rng, 0, 4))
    {
        case 0:
        {
            const auto flips = pick (rng, std::array<int, 4> { 1, 2, 8, 64 });
            flipBytes (rng, block, flips);
            return { block, "container with " + juce::String (flips) + " flipped bits" };
        }
        case 1:
        {
            // Anything from an empty block to one that lacks only its last byte.
            const auto length = uniform (rng, 0, size - 1);
            block.setSize ((size_t) length);
            return { block, "container truncated to " + juce::String (length) + " of " + juce::String (size) + " bytes" };
        }
        // The block's own size is already too much for the text, since it counts the eight header
        // bytes and the terminating zero. 0x7fffffff is the largest positive signed value, and
        // 0xffffffff becomes -1 where the field is read as signed.
        case 2:
        {
            // The size field claims more or less text than there is.
            const auto claimed = pick (rng, std::array<juce::uint32, 6> { 0u, 1u, (juce::uint32) size, (juce::uint32) size * 2,
                                                                          0x7fffffffu, 0xffffffffu });
            // The container is the magic number, the text's length (32 bits, little-endian), the text.
            for (int i = 0; i < 4; ++i)
                bytes[4 + i] = (juce::uint8) ((claimed >> (8 * i)) & 0xff);
            return { block, "container size field set to " + juce::String ((juce::int64) claimed) };
        }
        case 3:
        {
            // Bytes changed in the XML text only: often still XML, with damaged names or numbers.
            const auto changes = uniform (rng, 1, 6);
            // Stays behind the eight header bytes and before the terminating zero. A container of
            // 10 bytes has one character to change, at index 8; at 9 bytes or fewer there is none
            // and the loop does not run.
            for (int i = 0; i < changes && size > 9; ++i)
                bytes[uniform (rng, 8, size - 2)] = (juce::uint8) pick (rng, std::array<char, 12> { '<', '>', '"', '0', '9', '-', 'e', '.', ' ', '\xff', '&', ';' });
            return { block, "container text with " + juce::String (changes) + " changed characters" };
        }
        default:
        {
            // The terminating zero and anything after it replaced by more bytes.
            block.setSize ((size_t) juce::jmax (8, size - 1));
            // The size field keeps its old value, so only that field still tells where the text
            // ends.
            const auto tail = randomBlock (rng, (size_t) uniform (rng, 1, 4096));
            block.append (tail.getData(), tail.getSize());
            return { block, "container without its terminating zero, random bytes appended" };
        }
    }
}

//==============================================================================
FuzzedState StateMutator::xmlMutation (Rng& rng, const juce::XmlElement& seed) const
{
    // A copy, because the parsed seed is shared by all cases.
    juce::XmlElement root (seed);
    juce::StringArray steps;

    // One step in 60 percent of the cases, two or three in 20 percent each. A later step works on
    // the tree the earlier ones left, and may damage the same element again.
    const auto count = pick (rng, std::array<int, 5> { 1, 1, 1, 2, 3 });
    for (int i = 0; i < count; ++i)
        steps.add (mutateXml (rng, root));

    return { containerOf (root), "xml: " + steps.joinIntoString ("; ") };
}

// Applies one of sixteen kinds of step, each equally likely, to the tree in place and returns its
// description. A step that finds nothing to work on leaves the tree alone and says "nothing" with
// the reason. For a state held as base 64 inside this one it calls itself on the decoded tree.
juce::String StateMutator::mutateXml (Rng& rng, juce::XmlElement& root) const
{
    auto elements = allElements (root);
    // Refers into elements, which must therefore stay unchanged while it is used. The root can be
    // drawn too, and has no parent.
    const auto& any = pick (rng, elements);

    switch (uniform (rng, 0, 15))
    {
        case 0: // a hostile value for an attribute the element has
        {
            if (any.element->getNumAttributes() == 0)
                return "nothing (no attribute on " + any.element->getTagName() + ")";

            const auto name = any.element->getAttributeName (uniform (rng, 0, any.element->getNumAttributes() - 1));
            const auto value = hostileValue (rng);
            any.element->setAttribute (name, value);
            return any.element->getTagName() + " " + name + "=\"" + shortened (value) + "\"";
        }
        case 1: // a hostile value for an attribute the loader reads from the root
        {
            const juce::String name = pick (rng, rootAttributes);
            const auto value = hostileValue (rng);
            root.setAttribute (name, value);
            return "root " + name + "=\"" + shortened (value) + "\"";
        }
        case 2: // a hostile value for a nested attribute, on any element
        {
            const juce::String name = pick (rng, nestedAttributes);
            const auto value = hostileValue (rng);
            any.element->setAttribute (name, value);
            return any.element->getTagName() + " " + name + "=\"" + shortened (value) + "\"";
        }
        case 3: // an element removed
        {
            if (any.parent == nullptr)
                return "nothing (root not removed)";

            // Copied before the removal, because the true in the next call deletes the element.
            const auto tag = any.element->getTagName();
            any.parent->removeChildElement (any.element, true);
            return "removed a " + tag;
        }
        case 4: // an attribute removed
        {
            if (any.element->getNumAttributes() == 0)
                return "nothing (no attribute to remove)";

            const auto name = any.element->getAttributeName (uniform (rng, 0, any.element->getNumAttributes() - 1));
            any.element->removeAttribute (name);
            return "removed " + any.element->getTagName() + " " + name;
        }
        case 5: // an element duplicated, up to hundreds of times (FILTER and PARAM most often)
        {
            // Looks for FILTER or PARAM with equal chance. When none is found, and in three of ten
            // draws otherwise, the element drawn above is taken instead.
            auto targets = elementsNamed (root, chance (rng, 0.5) ? "FILTER" : "PARAM");
            const auto& target = targets.empty() || chance (rng, 0.3) ? any : pick (rng, targets);

            if (target.parent == nullptr)
                return "nothing (root not duplicated)";

            // Each copy takes the element's whole subtree along and is appended behind the
            // parent's other children; the parent owns it from then on.
            const auto copies = pick (rng, std::array<int, 5> { 1, 2, 5, 40, 300 });
            for (int i = 0; i < copies; ++i)
                target.parent->addChildElement (new juce::XmlElement (*target.element));
            return juce::String (copies) + " copies of a " + target.element->getTagName();
        }
        case 6: // an element renamed: other case, or another known tag
        {
            const auto old = any.element->getTagName();
            juce::String renamed;
            // The new name can equal the old one, for a tag already in lower case or the same
            // known tag drawn again. The step is then described as a rename although the tree
            // stays the same.
            switch (uniform (rng, 0, 2))
            {
                case 0: renamed = old.toLowerCase(); break;
                case 1: renamed = pick (rng, std::array<const char*, 7> { "FILTERGRAPH", "FILTER", "PARAMETERS", "PARAM", "STATE", "CONNECTION", "TonewickState" }); break;
                default: renamed = "X" + old; break;
            }

            if (renamed.isEmpty() || ! juce::XmlElement::isValidXmlName (renamed))
                return "nothing (no valid new name)";

            any.element->setTagName (renamed);
            return "renamed " + old + " to " + renamed;
        }
        case 7: // a module's saved state corrupted
        {
            auto states = elementsNamed (root, "STATE");
            if (states.empty())
                return "nothing (no STATE)";

            auto* state = pick (rng, states).element;
            const auto original = state->getAllSubText();
            juce::String text;

            if (chance (rng, 0.5))
            {
                text = hostileBase64 (rng, original);
            }
            else
            {
                // Valid base 64 of damaged bytes: reaches the module's own state reader.
                juce::MemoryBlock bytes;
                // A text that does not decode may leave the block empty. The steps below allow for
                // that: flipBytes does nothing, and the range for the new size is 0 to 0.
                bytes.fromBase64Encoding (original);
                if (auto inner = test_support::xmlOf (bytes); inner != nullptr && chance (rng, 0.6))
                {
                    // The inner document is damaged as a tree and then packed again as a container
                    // and as base 64, so both outer layers still read and the damage reaches the
                    // code behind them.
                    const auto step = mutateXml (rng, *inner);
                    state->deleteAllTextElements();
                    state->addTextElement (toBase64 (containerOf (*inner)));
                    return "module STATE with inner " + step;
                }
                flipBytes (rng, bytes, uniform (rng, 1, 16));
                // Three in ten also lose their end; the drawn size can still be the full one.
                if (chance (rng, 0.3))
                    bytes.setSize ((size_t) uniform (rng, 0, (int) bytes.getSize()));
                text = toBase64 (bytes);
            }

            // The old text must go first: addTextElement adds another text node, and the new text
            // would only follow the old.
            state->deleteAllTextElements();
            state->addTextElement (text);
            return "module STATE set to \"" + shortened (text) + "\"";
        }
        case 8: // the product's child state corrupted or replaced
        {
            const auto original = root.getStringAttribute ("childState");
            juce::String text;

            // Without a child state there is nothing real to damage, so the text is then replaced
            // as a whole.
            if (original.isNotEmpty() && chance (rng, 0.5))
            {
                juce::MemoryBlock bytes;
                bytes.fromBase64Encoding (original);
                if (auto inner = test_support::xmlOf (bytes); inner != nullptr && chance (rng, 0.6))
                {
                    const auto step = mutateXml (rng, *inner);
                    root.setAttribute ("childState", toBase64 (containerOf (*inner)));
                    return "childState with inner " + step;
                }
                flipBytes (rng, bytes, uniform (rng, 1, 16));
                text = toBase64 (bytes);
            }
            else
            {
                // Three in ten get the mebibyte of noise, whose size prefix is right and whose
                // content is not a state.
                text = chance (rng, 0.3) ? longBase64 : hostileBase64 (rng, original);
            }

            root.setAttribute ("childState", text);
            return "childState=\"" + shortened (text) + "\"";
        }
        case 9: // the embedded impulse response corrupted, replaced or at an extreme rate
        {
            juce::String text;
            switch (uniform (rng, 0, 4))
            {
                case 0: text = validIrBase64; break;
                case 1: text = longIrBase64; break;
                case 2: text = longBase64; break;
                case 3: text = hostileBase64 (rng, validIrBase64); break;
                default:
                {
                    juce::MemoryBlock wav;
                    // The response has 2400 samples, so the first 64 bytes, where eight in ten of
                    // the changes go, surely exist.
                    wav.fromBase64Encoding (validIrBase64);
                    // Damage the header (sample rate, sizes, format) more often than the samples.
                    auto* bytes = static_cast<juce::uint8*> (wav.getData());
                    for (int i = 0; i < uniform (rng, 1, 6); ++i)
                        bytes[uniform (rng, 0, chance (rng, 0.8) ? 63 : (int) wav.getSize() - 1)] = (juce::uint8) uniform (rng, 0, 255);
                    text = toBase64 (wav);
                }
            }

            root.setAttribute ("customIrWavData", text);
            juce::String rateStep;
            if (chance (rng, 0.7))
            {
                // Kept as text, so that values such as "nan", or 2147483648, one above the largest
                // 32-bit signed integer, go into the attribute exactly as written here.
                const auto rate = pick (rng, std::array<const char*, 12> { "48000", "44100", "0", "-48000", "1", "1e-300", "1e12", "1e300",
                                                                          "nan", "inf", "-inf", "2147483648" });
                root.setAttribute ("customIrSampleRate", rate);
                rateStep = juce::String (", customIrSampleRate=") + rate;
            }
            if (chance (rng, 0.5))
                root.setAttribute ("cabIrValue", 2);
            return "customIrWavData=\"" + shortened (text) + "\"" + rateStep;
        }
        case 10: // an extreme rate for the embedded impulse response
        {
            const auto value = chance (rng, 0.5) ? hostileValue (rng) : juce::String (pick (rng, std::array<const char*, 6> { "1e12", "1e-300", "0.001", "4e9", "-1", "nan" }));
            root.setAttribute ("customIrSampleRate", value);
            return "customIrSampleRate=\"" + shortened (value) + "\"";
        }
        case 11: // parameter values that are not numbers, or out of every range
        {
            auto params = elementsNamed (root, "PARAM");
            if (params.empty())
                return "nothing (no PARAM)";

            const auto value = pick (rng, std::array<const char*, 8> { "nan", "-nan", "inf", "-inf", "1e999", "1e30", "-1e30", "" });
            // Three in ten cases set every PARAM. In the others each has a chance of one in five,
            // so in a small state it can happen that none is changed.
            const auto all = chance (rng, 0.3);
            for (auto& p : params)
                if (all || chance (rng, 0.2))
                    p.element->setAttribute ("value", value);
            return juce::String (all ? "every" : "some") + " PARAM value=\"" + value + "\"";
        }
        case 12: // a custom impulse-response path that does not lead to a good file
        {
            // The draw includes the valid file as well, so this step also runs the loader on a
            // path that works.
            const auto path = hostileIrPath (rng);
            root.setAttribute ("customIrPath", path);
            if (chance (rng, 0.6))
                root.setAttribute ("cabIrValue", 2);
            return "customIrPath=\"" + shortened (path) + "\"";
        }
        case 13: // an old state: no version, the parameters as direct children of the root
        {
            root.removeAttribute ("versionNumber");
            if (auto* params = root.getChildByName ("PARAMETERS"); params != nullptr && chance (rng, 0.7))
            {
                // The copies go into the root's list while the loop walks that of PARAMETERS, so
                // the iteration is not disturbed. The originals are deleted with their element
                // afterwards, which leaves each parameter once.
                for (auto* p : params->getChildIterator())
                    root.addChildElement (new juce::XmlElement (*p));
                root.removeChildElement (params, true);
            }
            if (chance (rng, 0.5))
                root.deleteAllChildElementsWithTagName ("FILTERGRAPH");
            if (chance (rng, 0.5))
            {
                root.setAttribute ("customIrPath", hostileIrPath (rng));
                root.setAttribute ("cabIrValue", uniform (rng, 0, 4));
            }
            return "legacy form without versionNumber";
        }
        case 14: // two modules' node ids swapped: each saved state lands on the other's module
        {
            std::vector<juce::XmlElement*> uids;
            for (const auto& f : elementsNamed (root, "PROPERTY"))
                if (f.element->getStringAttribute ("name") == "uid")
                    uids.push_back (f.element);

            if (uids.size() < 2)
                return "nothing (fewer than two node ids)";

            // Both draws can hit the same element, and the swap then changes nothing.
            auto* first = pick (rng, uids);
            auto* second = pick (rng, uids);
            const auto firstId = first->getStringAttribute ("value");
            first->setAttribute ("value", second->getStringAttribute ("value"));
            second->setAttribute ("value", firstId);
            // After the swap first holds the other id, so firstId and its present value together
            // name both.
            return "node ids " + firstId + " and " + first->getStringAttribute ("value") + " swapped";
        }
        default: // an element moved somewhere it does not belong
        {
            if (any.parent == nullptr)
                return "nothing (root not moved)";

            // The loop below walks from the destination up to the root. If a holds b and b holds
            // c, a move of a into c meets c, b and then a, and is refused; it would cut all three
            // off from the root and close them into a ring.
            auto targets = allElements (root);
            auto* destination = pick (rng, targets).element;

            // Never into itself or one of its own children.
            for (auto* e = destination; e != nullptr; e = root.findParentElementOf (e))
                if (e == any.element)
                    return "nothing (no place to move to)";

            const auto tag = any.element->getTagName();
            // The false keeps the element alive: it is only taken out of its parent, and the
            // destination owns it from the next line on.
            any.parent->removeChildElement (any.element, false);
            destination->addChildElement (any.element);
            return "moved a " + tag + " into " + destination->getTagName();
        }
    }
}

//==============================================================================
juce::String StateMutator::hostileValue (Rng& rng) const
{
    // Many of these lie at the edge of a type: 2147483647 is the largest 32-bit signed integer and
    // 2147483648 one too many; 3.5e38 is too large for a float but not for a double, and 1e999 is
    // too large for both.
    static const std::array<const char*, 24> values {
        "nan", "NaN", "-nan", "inf", "-inf", "1e999", "-1e999", "1e308", "3.5e38", "-3.5e38",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999999", "-1", "-100000",
        "0", "", " ", "abc", "0x7fffffff", "1e-45", "\xc3\xa9\xe2\x82\xac"
    };

    // About one value in twelve is the text of 200000 digits.
    if (chance (rng, 0.08))
        return longText;

    // Read as UTF-8 because the last entry is not ASCII, which the plain constructor from a char
    // pointer expects.
    return juce::String::fromUTF8 (pick (rng, values));
}

juce::String StateMutator::hostileBase64 (Rng& rng, const juce::String& original) const
{
    // Splits off the byte count: "300.ABC" gives the body "ABC". Without a dot the whole text is
    // the body.
    const auto dot = original.indexOfChar ('.');
    const auto body = dot >= 0 ? original.substring (dot + 1) : original;

    switch (uniform (rng, 0, 8))
    {
        case 0: return {};
        case 1: return "not base 64 at all";
        case 2: return "2147483647." + body;
        // This is 2^32, which becomes 0 when it is cut to 32 bits.
        case 3: return "4294967296." + body;
        case 4: return "-5." + body;
        // At six bits a character, 100 characters hold 75 bytes, and the prefix claims 300.
        case 5: return juce::String (body.length() * 3) + "." + body; // claims more bytes than the text holds
        case 6: return original.substring (0, original.length() / 2);
        case 7: return body; // no size prefix
        default:
        {
            // Each pass exchanges one character for one, so the length stays the same while up to
            // eight places change. A '.' that lands among the digits of the size prefix ends the
            // prefix early. An empty text stays empty.
            auto damaged = original;
            for (int i = 0; i < 8 && damaged.isNotEmpty(); ++i)
            {
                const auto at = uniform (rng, 0, damaged.length() - 1);
                damaged = damaged.replaceSection (at, 1, juce::String::charToString (pick (rng, std::array<juce::juce_wchar, 5> { '!', '.', ' ', '\n', 0xe9 })));
            }
            return damaged;
        }
    }
}

// Makes documents that are wrong as a whole, most of them put together as text. Two kinds do not
// set mustChangeNothing: a deep module state sits in an otherwise intact document, and references
// in the text may leave it readable.
FuzzedState StateMutator::hostileDocument (Rng& rng, const juce::XmlElement& seed) const
{
    // Written as text into the container: nesting this deep cannot go through an XmlElement.
    const auto nested = [&rng] (int depth)
    {
        const juce::String tag = pick (rng, std::array<const char*, 4> { "PARAMETERS", "FILTERGRAPH", "FILTER", "x" });
        // The tag is drawn once for all levels: with x and a depth of 2, x is opened twice and
        // then closed twice, so the text is well-formed at every depth.
        return juce::String::repeatedString ("<" + tag + ">", depth) + juce::String::repeatedString ("</" + tag + ">", depth);
    };

    // Copies the seed's parameters directly under the given element, without the PARAMETERS level
    // around them. A seed without that element adds nothing.
    const auto ourParams = [&seed] (juce::XmlElement& into)
    {
        if (auto* params = seed.getChildByName ("PARAMETERS"))
            for (auto* p : params->getChildIterator())
                into.addChildElement (new juce::XmlElement (*p));
    };

    FuzzedState result;

    // The values 5 and 6 both end in the default, so a state of another kind comes up twice as
    // often as each of the other cases.
    switch (uniform (rng, 0, 6))
    {
        case 0:
        {
            const auto depth = uniform (rng, 65, 60000);
            result.data = containerOfText ("<TonewickState versionNumber=\"1.0.213\">" + nested (depth) + "</TonewickState>");
            result.description = "the whole state nested " + juce::String (depth) + " deep";
            result.mustChangeNothing = true;
            break;
        }
        case 1:
        {
            auto root = std::make_unique<juce::XmlElement> (seed);
            auto states = elementsNamed (*root, "STATE");

            if (states.empty())
                return { juce::MemoryBlock (containerOfText (root->toString())), "nothing (no module state)" };

            const auto depth = uniform (rng, 65, 100000);
            const auto deep = nested (depth);
            auto* state = pick (rng, states).element;
            state->deleteAllTextElements();
            // As base 64 the nesting is plain text to the outer document, which is why this one
            // can go through an XmlElement. The encoded bytes are the bare markup, without a
            // container's magic number and length.
            state->addTextElement (toBase64 (juce::MemoryBlock (deep.toRawUTF8(), deep.getNumBytesAsUTF8())));
            juce::AudioProcessor::copyXmlToBinary (*root, result.data);
            result.description = "a module state nested " + juce::String (depth) + " deep";
            break;
        }
        case 2:
        {
            // The opening brackets are written as character references, so by XML's rules the
            // entity's value turns into elements only where the entity is used. The nesting of 1
            // to 200 levels appears nowhere else in the document.
            result.data = containerOfText ("<!DOCTYPE TonewickState [<!ENTITY e \"" + nested (uniform (rng, 1, 200)).replace ("<", "&#60;")
                                     + "\">]><TonewickState versionNumber=\"1.0.213\">&e;</TonewickState>");
            result.description = "a document type with an entity of elements";
            result.mustChangeNothing = true;
            break;
        }
        case 3:
        {
            // An '&' in the text or in a value of the root: JUCE reads everything up to the next
            // ';' as an entity's name, here past the end of the document to deep nesting.
            const auto text = seed.toString (juce::XmlElement::TextFormat().withoutHeader());
            const auto inValue = chance (rng, 0.5);
            // Without a header the first '>' ends the root's start tag, and the first '="' belongs
            // to its first attribute. If that pair is found at position 4, the '&' goes in at 6,
            // before the value's first character.
            const auto at = inValue ? text.indexOf ("=\"") + 2 : text.indexOfChar ('>') + 1;
            const auto depth = pick (rng, std::array<int, 4> { 65, 1000, 60000, 300000 });
            // The ';' behind the old end closes the name that the '&' opened. If that happened
            // inside a value, the quote and the '>' after it finish the root's start tag, so the
            // nesting becomes the root's content and the last closing tag fits.
            result.data = containerOfText (text.substring (0, at) + "&" + text.substring (at) + ";" + (inValue ? "\">" : "")
                                           + nested (depth) + "</" + seed.getTagName() + ">");
            result.description = juce::String ("an '&' in the root's ") + (inValue ? "first value" : "text") + ", then nesting "
                                 + juce::String (depth) + " deep after the document's end";
            result.mustChangeNothing = true;
            break;
        }
        case 4:
        {
            // References written into the text: well-formed, unknown, damaged and many of them.
            auto text = seed.toString (juce::XmlElement::TextFormat().withoutHeader());
            juce::StringArray steps;

            for (int i = uniform (rng, 1, 6); --i >= 0;)
            {
                // About one piece in seven is a reference repeated up to 120000 times; the others
                // are a single short one.
                const juce::String piece = chance (rng, 0.15)
                    ? juce::String::repeatedString (pick (rng, std::array<const char*, 3> { "&lt;", "&#65;", "x&amp;" }),
                                                    pick (rng, std::array<int, 4> { 10, 1000, 30000, 120000 }))
                    : juce::String (pick (rng, std::array<const char*, 20> { "&", ";", "&e;", "&nbsp;", "&lt", "&LT;", "&#", "&#;", "&#x;",
                                                                             "&#65;", "&#x41;", "&#0;", "&#xD800;", "&#x110000;", "&#X41;",
                                                                             "&#0000000000065;", "&amp;", "&quot;&apos;", "& ;",
                                                                             "&a<b>;" }));

                // After a quote (in or after a value), after a '>' (in text), or anywhere.
                const auto where = uniform (rng, 0, 2);
                const auto target = where == 0 ? '"' : '>';
                auto at = uniform (rng, 0, text.length());

                // The search runs forward from the random position. When no such character
                // follows, the result is -1, jmax makes it 0, and the piece goes in at 1, behind
                // the text's first character.
                if (where < 2)
                    at = juce::jmax (0, text.indexOfChar (at, target)) + 1;

                text = text.substring (0, at) + piece + text.substring (at);
                // The position counts in the text as it was at this step, with the earlier pieces
                // already in it, so the steps have to be repeated in their order.
                steps.add (shortened (piece) + " at " + juce::String (at));
            }

            result.data = containerOfText (text);
            result.description = "references written into the text: " + steps.joinIntoString (", ");
            break;
        }
        default:
        {
            // Another plug-in's state, or ours without a version and with nothing of ours.
            const juce::String tag = pick (rng, std::array<const char*, 4> { "SomeOtherSynth", "PluginState", "tonewickstate", "TonewickState" });
            juce::XmlElement root (tag);

            if (tag == "TonewickState")
            {
                // Our tag is not enough: one attribute or parameter of ours would make it ours.
                if (chance (rng, 0.5))
                    root.createNewChildElement ("PARAM")->setAttribute ("id", "Cutoff");
                else
                    root.setAttribute ("presetName", "Lead");
            }
            else
            {
                // The product's own parameters, and by chance its version and impulse-response
                // path, sit under a foreign root here, one of them different from the product's
                // tag only in its case. The state must still change nothing.
                ourParams (root);

                if (chance (rng, 0.4))
                    root.setAttribute ("versionNumber", "1.0.213");

                if (chance (rng, 0.6))
                {
                    root.setAttribute ("customIrPath", hostileIrPath (rng));
                    root.setAttribute ("cabIrValue", 2);
                }
            }

            juce::AudioProcessor::copyXmlToBinary (root, result.data);
            result.description = "a state of another kind, root " + tag;
            result.mustChangeNothing = true;
            break;
        }
    }

    return result;
}

// Nine kinds of path, equally likely, from a file that loads to names that cannot exist. The files
// come from the constructor, so the scratch folder has to last as long as the cases are used.
juce::String StateMutator::hostileIrPath (Rng& rng) const
{
    switch (uniform (rng, 0, 8))
    {
        case 0: return scratch.getChildFile ("valid.wav").getFullPathName();
        case 1: return scratch.getChildFile ("truncated.wav").getFullPathName();
        case 2: return scratch.getChildFile ("text.wav").getFullPathName();
        case 3: return scratch.getChildFile ("empty.wav").getFullPathName();
        case 4: return scratch.getChildFile ("twenty-seconds.wav").getFullPathName();
        // The constructor writes no file of this name.
        case 5: return scratch.getChildFile ("missing.wav").getFullPathName();
        case 6: return scratch.getFullPathName(); // a folder
        case 7: return "relative/path.wav";
        // A single name of 5000 digits, far beyond the 255 bytes that common file systems allow.
        default: return "/" + longText.substring (0, 5000) + ".wav";
    }
}
} // namespace state_fuzz
