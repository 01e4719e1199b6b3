/*
 * Follows impulse responses through saved state: a slot's audio and details are written to XML
 * attributes that end in the slot number, then read back and compared. The audio sits in a buffer
 * passed in by the caller, while names, folders and rates sit in the lists of the IR manager, so
 * the tests check both sides. Some tests edit the saved attributes by hand before loading, to pin
 * down how odd rates and undecodable audio are handled. The last test covers how a buffer
 * replacement and the audio thread's reads keep out of each other's way.
 */
#include "KX_core/buffers/OpalineBuffer.h"
#include "KX_core/presets/ImpulseResponseStateCoding.h"
#include "KX_core/presets/StateAndPresetManagerWithExternalIR.h"
#include "PresetTestSupport.h"

#include <cmath>

using namespace preset_test;

namespace
{
// A minimal concrete manager. It keeps a pointer to the IR manager it is given, so that object has
// to outlive it.
struct IRManager : StateAndPresetManagerWithExternalIR
{
    IRManager (PresetTestProcessor& p, ExternalIRProcessorManager& ir)
        : StateAndPresetManagerWithExternalIR (p, p.parameters, {}, p.undoManager, &ir, p.guiState) {}

    bool loadBuiltInPreset (const juce::String&) override { return true; }
};

struct IRFixture
{
    // Notes the slot of each load report. The callback captures this, so a fixture must stay where
    // it was built.
    IRFixture()
    {
        ir.onIRLoaded = [this] (int slot) { loadedSlots.add (slot); };
    }

    /** A decaying 1 kHz tone of the given length at 48 kHz. */
    static void fill (OpalineBuffer& buffer, int channels, int samples)
    {
        buffer.buf.setSize (channels, samples);
        // The channels differ in level and sign, so keeping the wrong one or mixing them would
        // show. A step of 0.13 radians per sample is 0.13 * 48000 / 6.283, about 993 Hz.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.buf.setSample (c, i, (c == 0 ? 0.8f : -0.3f) * std::exp (-i / 800.0f) * std::sin (i * 0.13f));
    }

    // The manager is built from the processor and the IR manager, so both are declared before it.
    PresetTestProcessor processor;
    ExternalIRProcessorManager ir;
    IRManager manager { processor, ir };
    juce::Array<int> loadedSlots;
};

// Writes one slot into a fresh element. Name, folder and rate come from the fixture's lists, so a
// test sets those first if it wants them filled.
std::unique_ptr<juce::XmlElement> savedSlot (IRFixture& f, OpalineBuffer& buffer, int slot)
{
    auto state = std::make_unique<juce::XmlElement> ("STATE");
    f.manager.saveIRToXmlWithIRManager (state, &f.ir, slot, &buffer);
    return state;
}
} // namespace

TEST (ImpulseResponseState, SlotIsWrittenAsFourAttributesAndRestoredAtSixteenBits)
{
    IRFixture f;
    OpalineBuffer source, restored;
    IRFixture::fill (source, 2, 4800); // stereo: only the first channel is kept
    f.ir.setAllIRData (0, 48000.0, "Room.wav", "/irs");

    auto state = savedSlot (f, source, 0);
    juce::StringArray names;
    for (int i = 0; i < state->getNumAttributes(); ++i)
        names.add (state->getAttributeName (i));

    // Comparing the whole list fixes the order of the attributes and rules out extra ones.
    EXPECT_EQ (names, juce::StringArray ({ "irNameID0", "irDirectoryID0", "irSampleRateID0", "irBufferID0" }));
    EXPECT_DOUBLE_EQ (state->getDoubleAttribute ("irSampleRateID0"), 48000.0);

    const auto text = state->getStringAttribute ("irBufferID0");
    juce::MemoryBlock wav;
    ASSERT_TRUE (wav.fromBase64Encoding (text));
    // JUCE's base 64 text begins with the number of bytes and a dot.
    EXPECT_TRUE (text.startsWith (juce::String ((int) wav.getSize()) + "."));

    // A second, empty IR manager does the reading, so the name and folder found in it can only
    // have come from the XML.
    ExternalIRProcessorManager other;
    IRManager reader (f.processor, other);
    reader.loadIRFromXmlWithIRManager (state, &other, 0, &restored);

    ASSERT_EQ (restored.buf.getNumChannels(), 1);
    ASSERT_EQ (restored.buf.getNumSamples(), 4800);
    // Checks every 97th sample, 50 in all. The tolerance is one step of 16-bit audio.
    for (int i = 0; i < 4800; i += 97)
        EXPECT_NEAR (restored.buf.getSample (0, i), source.buf.getSample (0, i), 1.0f / 32768.0f);

    EXPECT_EQ (other.irNames[0], "Room.wav");
    EXPECT_EQ (other.irDirectories[0], "/irs");
}

TEST (ImpulseResponseState, RateAttributeDecidesLengthWithinBounds)
{
    IRFixture f;
    OpalineBuffer source;
    IRFixture::fill (source, 1, 4800);
    f.ir.setAllIRData (0, 48000.0, "A", "B");
    const auto saved = savedSlot (f, source, 0);

    struct Case
    {
        juce::String rateAttribute;
        int expectedSamples;
        double expectedRate;
    };
    // The saved audio lasts 4800 / 48000 = 0.1 seconds, and the length follows the rate: 44100
    // gives 4410 samples. Rates are held between 8000 and 384000, hence 800 and 38400.
    const Case cases[] = {
        { "48000", 4800, 48000.0 },
        { "96000", 9600, 96000.0 },
        { "44100", 4410, 44100.0 },
        { "1e-300", 800, 8000.0 },      // a tiny rate is clamped, not allocated without bound
        { "1e12", 38400, 384000.0 },    // so is a huge one
        { "-48000", 0, 0.0 },           // a negative rate is no rate
        { "0", 0, 0.0 },
        { "nan", 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rateAttribute);
        auto state = std::make_unique<juce::XmlElement> (*saved);
        state->setAttribute ("irSampleRateID0", c.rateAttribute);
        OpalineBuffer slot;
        // The slot starts with 100 samples, so an expected length of 0 proves that the old audio
        // was removed.
        IRFixture::fill (slot, 1, 100);

        f.manager.loadIRFromXmlWithIRManager (state, &f.ir, 0, &slot);
        EXPECT_EQ (slot.buf.getNumSamples(), c.expectedSamples);
        EXPECT_DOUBLE_EQ (f.ir.irSampleRates[0], c.expectedRate);
    }
}

TEST (ImpulseResponseState, AudioThatDoesNotDecodeNeverStaysUnderANewName)
{
    IRFixture f;
    // 27 is the length of the text without its terminating zero.
    juce::MemoryBlock notAWav ("plain bytes, no RIFF header", 27);

    struct Case
    {
        const char* label;
        std::function<void (juce::XmlElement&)> forge;
    };
    // Each entry fails at a different stage: no attribute, text that is not base 64, bytes that
    // are not a wav, and valid text holding no bytes.
    const Case cases[] = {
        { "missing", [] (juce::XmlElement& s) { s.removeAttribute ("irBufferID0"); } },
        { "malformed", [] (juce::XmlElement& s) { s.setAttribute ("irBufferID0", "@@@ not base 64"); } },
        { "not a wav", [&] (juce::XmlElement& s) { s.setAttribute ("irBufferID0", notAWav.toBase64Encoding()); } },
        { "empty block", [] (juce::XmlElement& s) { s.setAttribute ("irBufferID0", juce::MemoryBlock().toBase64Encoding()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        auto state = std::make_unique<juce::XmlElement> ("STATE");
        state->setAttribute ("irNameID0", "New.wav");
        state->setAttribute ("irSampleRateID0", 48000.0);
        c.forge (*state);

        OpalineBuffer slot;
        // Old audio is put in first. It must be silent afterwards, because the slot takes the new
        // name and still reports one load.
        IRFixture::fill (slot, 1, 256);
        f.loadedSlots.clear();
        f.manager.loadIRFromXmlWithIRManager (state, &f.ir, 0, &slot);

        EXPECT_EQ (slot.buf.getMagnitude (0, slot.buf.getNumSamples()), 0.0f);
        EXPECT_EQ (f.ir.irNames[0], "New.wav");
        EXPECT_EQ (f.loadedSlots, juce::Array<int> ({ 0 }));
    }
}

TEST (ImpulseResponseState, RestoredAudioIsCappedAtFifteenSeconds)
{
    // 20 seconds at 8000 Hz are 160000 samples; the cap leaves 120000.
    juce::AudioBuffer<float> longResponse (1, 8000 * 20);
    longResponse.clear();
    longResponse.setSample (0, 0, 1.0f);
    juce::WavAudioFormat wav;
    juce::MemoryBlock block;
    ASSERT_TRUE (kx::ir_state::saveBufferToMemoryBlock<16> (longResponse, block, 8000.0, wav));

    juce::AudioBuffer<float> out;
    ASSERT_TRUE (kx::ir_state::loadDataToBuffer (block.getData(), block.getSize(), out, 8000.0, wav, 0));
    EXPECT_EQ (out.getNumSamples(), 8000 * 15);

    // An empty buffer writes nothing: a fresh block stays empty and its text is "0.".
    juce::MemoryBlock untouched;
    EXPECT_FALSE (kx::ir_state::saveBufferToMemoryBlock<16> (juce::AudioBuffer<float> (1, 0), untouched, 48000.0, wav));
    EXPECT_TRUE (untouched.toBase64Encoding().startsWith ("0."));
}

TEST (ImpulseResponseState, SlotsPastTheListsAndTheAudioHandOver)
{
    IRFixture f;
    OpalineBuffer empty, slot;

    // A slot the bookkeeping does not know saves as empty name, folder and rate 0.
    auto state = savedSlot (f, empty, 3);
    EXPECT_EQ (state->getStringAttribute ("irNameID3"), "");
    // The fallback of -1 tells a stored 0 from a missing attribute.
    EXPECT_DOUBLE_EQ (state->getDoubleAttribute ("irSampleRateID3", -1.0), 0.0);

    // Restoring it appends entries at the lists' ends; negative slots change nothing.
    f.manager.loadIRFromXmlWithIRManager (state, &f.ir, 3, &slot);
    // The lists were empty, so slot 3 lands at index 0 and the size becomes 1, not 4.
    EXPECT_EQ (f.ir.irNames.size(), 1);
    f.ir.setAllIRData (-1, 48000.0, "x", "y");
    EXPECT_EQ (f.ir.irNames.size(), 1);

    // While the audio thread reads, a replacement waits; the audio side never waits.
    ASSERT_TRUE (f.ir.tryBeginAudioRead());
    // A second read is refused while the first is open, so each successful try needs its own
    // endAudioRead().
    EXPECT_FALSE (f.ir.tryBeginAudioRead());
    f.ir.endAudioRead();
    {
        // The inner block limits the guard's life: reads are refused while it exists and granted
        // again after the brace.
        const ExternalIRProcessorManager::ScopedBufferReplacement replacing (f.ir);
        EXPECT_FALSE (f.ir.tryBeginAudioRead());
    }
    EXPECT_TRUE (f.ir.tryBeginAudioRead());
    f.ir.endAudioRead();
}
