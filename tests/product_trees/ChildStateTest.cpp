/*
 * Checks how the developer trees are saved to and restored from one memory block, a row of
 * zero-terminated XML strings whose position decides which tree each belongs to. The tests save a
 * block, take it apart with stringsOf, edit it, join it with blockOf and restore it. They then
 * compare the trees' XML as well as the atomic fields the modules read, since a restore has to
 * bring both into step. The later tests feed in damaged or out-of-range data, and one saves while
 * a mix change from another thread is still waiting.
 */
#include "DevTreesTestFixture.h"

#include <cmath>
#include <thread>

namespace
{
using namespace TonewickGemel;

// writeString ends each string with a zero byte, so an empty string becomes a single zero and
// still holds its position. That is how the tests below leave a slot blank and address a later
// tree.
juce::MemoryBlock blockOf (const juce::StringArray& strings)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    for (const auto& s : strings)
        stream.writeString (s);
    return block;
}

// Reads up to each zero byte until the data runs out. The number of strings therefore equals the
// number of terminators as long as the block ends in a zero.
juce::StringArray stringsOf (const juce::MemoryBlock& block)
{
    juce::StringArray strings;
    juce::MemoryInputStream stream (block, false);
    while (! stream.isExhausted())
        strings.add (stream.readString());
    return strings;
}

// Comparing the text covers property names, values and their order, but not whether a value is
// held as a number or as text.
juce::String xmlOf (const juce::ValueTree& tree) { return tree.createXml()->toString(); }

TEST_F (DevTreesTest, BlockHoldsTenZeroTerminatedTreesInBlockOrder)
{
    // The block starts with 14 bytes and no terminator. If saving appended to them, the zero count
    // would still be ten, but the first string would no longer begin with the XML header.
    juce::MemoryBlock block ("stale contents", 14);
    trees->getChildClassStateInformation (block);

    int zeros = 0;
    for (size_t i = 0; i < block.getSize(); ++i)
        zeros += block[i] == 0 ? 1 : 0;
    // Ten zeros with the last one at the very end mean that no string holds a zero inside and
    // nothing trails the tenth tree.
    EXPECT_EQ (zeros, 10);
    EXPECT_EQ (block[block.getSize() - 1], 0);

    const auto strings = stringsOf (block);
    ASSERT_EQ (strings.size(), 10);
    const char* types[] { "VibratoDev", "CompressorDev", "SubbandReverbDev", "OdPedalDev", "RoomReverbDev",
                          "EqDev", "GainDev", "ClipperDev", "GateDev", "TunerDev" };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_TRUE (strings[i].startsWith ("<?xml")) << i;
        EXPECT_TRUE (strings[i].contains ("\r\n")) << i;
        auto xml = juce::parseXML (strings[i]);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), juce::String (types[i]));
    }
    // The EQ tree has no default keys, yet it is written as an empty element: leaving it out would
    // move the four trees behind it up by one slot.
    EXPECT_TRUE (strings[5].contains ("<EqDev/>")) << strings[5];
    // The widened float as JUCE prints a double, not "-0.18".
    EXPECT_TRUE (strings[0].contains ("asym=\"" + juce::var ((double) -0.18f).toString() + "\"")) << strings[0];
    EXPECT_FALSE (strings[0].contains ("asym=\"-0.18\""));
}

TEST_F (DevTreesTest, RoundTripRestoresEveryTreeAndBlock)
{
    // The known keys get values that differ from their defaults, such as a ratio of 6.5 against
    // 4.44, so a restore that merely seeded defaults would fail. "developerNote" is no seeded key
    // and has to survive too.
    trees->vibratoDev.setProperty ("shape", 2, nullptr);
    trees->compressorDev.setProperty ("ratio", 6.5, nullptr);
    trees->gainDev.setProperty ("driveMid", 0.5, nullptr);
    trees->eqDev.setProperty ("developerNote", "kept", nullptr);
    trees->gateDev.setProperty ("gHard_ratio", 33.0, nullptr);
    trees->tunerDev.setProperty ("confirmations", 4, nullptr);
    trees->roomReverbDev.setProperty ("wetTrimDB", 1.5, nullptr);

    juce::MemoryBlock block;
    trees->getChildClassStateInformation (block);

    // The confirmations count lives in the tuner, not in the trees. The fixture's tuner already
    // holds 4 from the edit above, so sharing it would make the check below pass without a
    // restore. The parameters are shared on purpose, because the reverb mix is derived from them.
    Tuner otherTuner;
    TonewickGemel::DeveloperTrees::Environment environment { host.parameters, otherTuner };
    TonewickGemel::DeveloperTrees restored (environment);
    restored.setChildClassStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (snapshot (restored), snapshot (*trees));
    EXPECT_EQ (restored.vibratoState.shape.load(), 2);
    EXPECT_FLOAT_EQ (restored.compressorState.ratio.load(), 6.5f);
    EXPECT_FLOAT_EQ (restored.getGateModeParameters (KorvaneDigital::Core::Params::Hard).ratio, 33.0f);
    EXPECT_EQ (otherTuner.confirmationsNeeded, 4);
    EXPECT_FLOAT_EQ (restored.roomReverbState.wetTrimDb.load(), 1.5f);

    // Saved again, byte for byte the same.
    juce::MemoryBlock again;
    // The second save also covers number formatting: a value that lost precision on its way
    // through text would print differently here.
    restored.getChildClassStateInformation (again);
    EXPECT_EQ (again, block);
}

TEST_F (DevTreesTest, KeysMissingFromTheBlockComeBackWithTheirDefaults)
{
    // A live value of 4 that is neither the default nor in the edited block. The field ending at
    // -1.6 shows that a missing key goes back to its default instead of keeping what was live.
    trees->odPedalDev.setProperty ("outputDB", 4.0, nullptr);
    juce::MemoryBlock block;
    trees->getChildClassStateInformation (block);

    auto strings = stringsOf (block);
    // Index 3 is the pedal's place in block order; the other nine strings stay as they were saved.
    strings.set (3, "<OdPedalDev inputDB=\"-2\"/>");
    const auto edited = blockOf (strings);
    trees->setChildClassStateInformation (edited.getData(), (int) edited.getSize());

    EXPECT_FLOAT_EQ (trees->odPedalState.outputDb.load(), -1.6f);
    EXPECT_FLOAT_EQ (trees->odPedalState.inputDb.load(), -2.0f);
    // The keys themselves must be back in the tree as well, or the next save would write a shorter
    // element.
    EXPECT_TRUE (trees->odPedalDev.hasProperty ("outputDB"));
    EXPECT_TRUE (trees->odPedalDev.hasProperty ("subsonicHpfEnabled"));
}

TEST_F (DevTreesTest, AShortBlockRestoresOnlyTheTreesItHolds)
{
    Tuner otherTuner;
    TonewickGemel::DeveloperTrees::Environment environment { host.parameters, otherTuner };
    TonewickGemel::DeveloperTrees source (environment);
    source.vibratoDev.setProperty ("depthCurve", 0.9, nullptr);
    source.compressorDev.setProperty ("kneeDB", 12.0, nullptr);
    source.subbandReverbDev.setProperty ("spring", 0.3, nullptr);
    // This edit sits in the part that is cut off below. The target's input level must stay at -4.8
    // and not become 6.
    source.odPedalDev.setProperty ("inputDB", 6.0, nullptr);

    juce::MemoryBlock block;
    source.getChildClassStateInformation (block);
    auto strings = stringsOf (block);
    // Removes seven strings from index 3 on, which leaves the vibrato, compressor and subband
    // reverb trees at 0 to 2.
    strings.removeRange (3, 7);
    const auto shortBlock = blockOf (strings);

    const auto before = snapshot (*trees);
    trees->setChildClassStateInformation (shortBlock.getData(), (int) shortBlock.getSize());

    EXPECT_FLOAT_EQ (trees->vibratoState.depthCurve.load(), 0.9f);
    EXPECT_FLOAT_EQ (trees->compressorState.kneeDB.load(), 12.0f);
    EXPECT_FLOAT_EQ (trees->subbandReverbState.spring.load(), 0.3f);
    EXPECT_FLOAT_EQ (trees->odPedalState.inputDb.load(), -4.8f);

    const auto after = snapshot (*trees);
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ (after[i], before[i]) << i;
}

TEST_F (DevTreesTest, AStringOfTheWrongTreeIsSkippedWithoutShifting)
{
    trees->vibratoDev.setProperty ("depthCurve", 0.9, nullptr);
    const auto vibratoBefore = xmlOf (trees->vibratoDev);

    const auto compressor = "<CompressorDev ratio=\"8\"/>";
    // The first copy sits in the vibrato slot, where its tag does not match, and is passed over.
    // The second sits in slot 1 and is taken, so a mismatch uses up its slot.
    const auto block = blockOf ({ compressor, compressor });
    trees->setChildClassStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (xmlOf (trees->vibratoDev), vibratoBefore);
    EXPECT_FLOAT_EQ (trees->compressorState.ratio.load(), 8.0f);

    // Now the vibrato text stands in the compressor's slot. Shape staying at 1 shows that a string
    // is not handed to the tree its tag names, and the ratio of 3 set next shows that the
    // compressor is left alone rather than reset.
    const auto wrongSecond = blockOf ({ "", "<VibratoDev shape=\"0\"/>" });
    trees->compressorDev.setProperty ("ratio", 3.0, nullptr);
    trees->setChildClassStateInformation (wrongSecond.getData(), (int) wrongSecond.getSize());
    EXPECT_EQ (trees->vibratoState.shape.load(), 1);
    EXPECT_FLOAT_EQ (trees->compressorState.ratio.load(), 3.0f);
}

// Shared projects carry states from anywhere: none of these may change a tree or a block.
TEST_F (DevTreesTest, HostileBlocksChangeNothing)
{
    // Moves one value off its default, so that a restore which fell back to defaults would show up
    // as a change.
    trees->vibratoDev.setProperty ("depthCurve", 0.9, nullptr);

    // Twelve characters repeated 100000 times make 1.2 million characters of nesting that is never
    // closed. A parser that recurses once per level would need a call stack just as deep.
    const auto deep = juce::String::repeatedString ("<VibratoDev>", 100000);

    // Entity b stands for eight times a, 80 characters in all, inside an element whose tag would
    // otherwise fit the first slot.
    const juce::String laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE VibratoDev [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<VibratoDev shape=\"&b;\"/>";

    // A well-formed tree whose text ends in a cut-off UTF-8 sequence.
    const char invalidUtf8[] = "<VibratoDev shape=\"0\"/>\xf0";

    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random random (42);
    juce::MemoryBlock noise (4096);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // Several entries carry a readable attribute, such as shape 0 or depthCurve 0.1, next to the
    // defect. A restore that took over the good part before noticing the bad one would alter the
    // snapshot. The long text exceeds the accepted length by exactly one character.
    const juce::MemoryBlock blocks[] {
        {},
        noise,
        blockOf ({ "not xml at all", "{ \"json\": true }", "<unclosed" }),
        blockOf ({ deep }),
        blockOf ({ laughs }),
        blockOf ({ juce::String::repeatedString ("x", DeveloperTrees::maximumTreeTextLength + 1) }),
        blockOf ({ "<?xml version=\"1.0\"?><VibratoDev><child/>" }),
        blockOf ({ "<VibratoDev shape=\"0\"><child/></VibratoDev>" }),
        blockOf ({ "<VibratoDev depthCurve=\"0.1\" shape=\"&e;\"/>" }), // an entity JUCE does not know
        juce::MemoryBlock (invalidUtf8, sizeof (invalidUtf8)),
    };

    const auto before = snapshot (*trees);
    const auto depth = trees->vibratoState.depthCurve.load();

    // The blocks run one after another on the same trees, so the first index reported is the one
    // that did the damage.
    for (size_t i = 0; i < std::size (blocks); ++i)
    {
        trees->setChildClassStateInformation (blocks[i].getData(), (int) blocks[i].getSize());
        EXPECT_EQ (snapshot (*trees), before) << "block " << i;
        EXPECT_EQ (trees->vibratoState.depthCurve.load(), depth) << "block " << i;
    }

    // The size claims 100 bytes, so the pointer has to be checked by itself.
    trees->setChildClassStateInformation (nullptr, 100);
    EXPECT_EQ (snapshot (*trees), before);
}

// Inside a well-formed tree, a non-finite value keeps what the live tree held and an
// out-of-range one is clamped, in the tree as in the block.
TEST_F (DevTreesTest, RestoredValuesAreFiniteAndInRange)
{
    // The value 0.25 differs from the default of -0.18, which tells keeping the live value apart
    // from reseeding.
    trees->vibratoDev.setProperty ("asym", 0.25, nullptr);
    // Shape 99 has to end at 3 and speedSkew at its lower limit of 0.01. The ratio 1e39 is finite
    // as a double but above the largest float, about 3.4e38, so narrowing it before clamping would
    // give infinity instead of 100.
    const auto block = blockOf ({ "<VibratoDev asym=\"nan\" depthCurve=\"inf\" shape=\"99\" speedSkew=\"-1e300\" extra=\"nan\"/>",
                                  "<CompressorDev ratio=\"1e39\" mix=\"0.5\"/>" });
    trees->setChildClassStateInformation (block.getData(), (int) block.getSize());

    EXPECT_DOUBLE_EQ ((double) trees->vibratoDev["asym"], 0.25);
    EXPECT_FLOAT_EQ (trees->vibratoState.asym.load(), 0.25f);
    EXPECT_EQ ((double) trees->vibratoDev["depthCurve"], (double) 0.48f); // no live value to keep: the default
    EXPECT_EQ ((int) trees->vibratoDev["shape"], 3);
    EXPECT_EQ (trees->vibratoState.shape.load(), 3);
    EXPECT_FLOAT_EQ (trees->vibratoState.speedSkew.load(), 0.01f);
    EXPECT_EQ (trees->vibratoDev["extra"].toString(), "nan"); // unknown keys ride along untouched

    EXPECT_FLOAT_EQ (trees->compressorState.ratio.load(), 100.0f);
    EXPECT_FLOAT_EQ (trees->compressorState.mix.load(), 0.5f);

    for (auto* field : { &trees->vibratoState.asym, &trees->vibratoState.depthCurve, &trees->vibratoState.speedSkew,
                         &trees->compressorState.ratio })
        EXPECT_TRUE (std::isfinite (field->load()));
}

TEST_F (DevTreesTest, RestoredMixFollowsTheKnobNotTheBlock)
{
    // Two empty strings fill the vibrato and compressor slots, which puts this text in the third
    // one.
    const auto block = blockOf ({ "", "", "<SubbandReverbDev mix=\"0.9\" maxMix=\"0.5\" reverbKnobNorm=\"0.1\"/>" });
    trees->setChildClassStateInformation (block.getData(), (int) block.getSize());

    const auto knob = parameter (REVERB_LEVEL_ID).getValue();
    // The default level gives a mix of about 0.1436 at a maximum of 0.484, so a maximum of 0.5
    // gives about 0.1484. Using the block's mix would give 0.9, and using its reverbKnobNorm 0.1 ×
    // 0.5 = 0.05.
    EXPECT_NEAR (trees->subbandReverbState.mix.load(), knob * 0.5f, 1.0e-6f);
    EXPECT_NEAR ((double) trees->subbandReverbDev["mix"], knob * 0.5, 1.0e-6);
}

// Automation changes "Reverb Level" on the audio thread; the tree's "mix" follows on the message
// thread. A state saved in between must already hold the new mix, or saving twice gives two
// different states.
TEST_F (DevTreesTest, AMixWaitingForTheMessageThreadIsSavedAsItWillBe)
{
    auto& level = parameter (REVERB_LEVEL_ID);
    std::thread audio ([&] {
        // setValue does not notify listeners, so the reaction is called by hand, on this thread,
        // as automation would.
        level.setValue (1.0f);
        trees->handleParameterValueChanged (level.getParameterIndex(), 1.0f);
    });
    audio.join();

    juce::MemoryBlock beforeTheWrite, afterTheWrite;
    // Saved before the posted value is written to the tree. Both saves must hold 1.0 × 0.484, and
    // an old value in the first would make the blocks differ.
    trees->getChildClassStateInformation (beforeTheWrite);
    trees->applyPendingTreeWrites();
    trees->getChildClassStateInformation (afterTheWrite);

    EXPECT_EQ (beforeTheWrite, afterTheWrite);
    EXPECT_NEAR ((double) trees->subbandReverbDev["mix"], 0.484, 1.0e-6);
}
} // namespace

namespace
{
// Mutations of a real saved block: flipped bytes, cut ends and poisoned numbers. Whatever a
// restore takes in, every field the modules read stays finite.
TEST_F (DevTreesTest, MutatedBlocksLeaveEveryFieldFinite)
{
    juce::MemoryBlock original;
    trees->getChildClassStateInformation (original);

    juce::Random random (7);
    // The texts fail in different ways: 1e999 overflows a double, -1e39 overflows just a float,
    // the twenty digits exceed a 64-bit integer, and others are not decimal numbers at all.
    const char* poisons[] { "nan", "-inf", "1e999", "-1e39", "", "true", "0x10", "99999999999999999999" };

    for (int round = 0; round < 400; ++round)
    {
        // Damage is applied to a new copy of the saved block, but the trees are not reset between
        // rounds. What one round leaves behind is the live state the next one starts from.
        juce::MemoryBlock block (original);

        switch (round % 3)
        {
            case 0:
                for (int i = 0; i < 8; ++i)
                    static_cast<char*> (block.getData())[random.nextInt ((int) block.getSize())] = (char) random.nextInt (256);
                break;
            case 1:
                // nextInt gives 0 up to one less than the size, so at least one byte is lost and
                // the block may end up empty.
                block.setSize ((size_t) random.nextInt ((int) block.getSize()));
                break;
            default:
            {
                // Every value of one tree string replaced by a poison.
                auto strings = stringsOf (original);
                // May pick the EQ tree, which has no attributes to replace; that round then
                // restores its unchanged content.
                const auto which = random.nextInt (strings.size());
                auto xml = juce::parseXML (strings[which]);
                if (xml != nullptr)
                    for (int a = 0; a < xml->getNumAttributes(); ++a)
                        xml->setAttribute (xml->getAttributeName (a), poisons[random.nextInt ((int) std::size (poisons))]);
                strings.set (which, xml != nullptr ? xml->toString() : strings[which]);
                block = blockOf (strings);
            }
        }

        trees->setChildClassStateInformation (block.getData(), (int) block.getSize());

        const std::atomic<float>* fields[] {
            &trees->vibratoState.asym, &trees->vibratoState.depthCurve, &trees->vibratoState.speedSkew,
            &trees->compressorState.attackMs, &trees->compressorState.ratio, &trees->compressorState.makeUpDB,
            &trees->subbandReverbState.mix, &trees->subbandReverbState.predelayMs, &trees->subbandReverbState.eqLpQ,
            &trees->odPedalState.inputDb, &trees->odPedalState.outputDb, &trees->clipperState.inDb, &trees->clipperState.outDb,
            &trees->roomReverbState.preDelayMs, &trees->roomReverbState.drySkew, &trees->roomReverbState.wetTrimDb,
            &trees->subbandMaxMix, &trees->gateDevState.soft.ratio, &trees->gateDevState.hard.maxDepthDb,
        };
        for (const auto* field : fields)
            ASSERT_TRUE (std::isfinite (field->load())) << "round " << round;

        // Integer settings cannot be non-finite, so their limits are checked instead.
        ASSERT_GE (trees->subbandReverbState.count.load(), 0);
        ASSERT_LE (trees->subbandReverbState.count.load(), 2000);
        ASSERT_GE (tuner.confirmationsNeeded, 1);
    }
}
} // namespace
