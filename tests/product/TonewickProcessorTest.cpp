/*
 * Runs the whole product processor from input buffer to output buffer and checks what a host or a
 * listener would notice: sound level, tone, channel routing, saved state, editor and programs. The
 * audio tests follow one order: bus layout if it matters, mono mode and parameters first, then
 * prepareToPlay, then render. Comparing tests build a fresh processor per render, so no filter,
 * compressor or reverb memory leaks from one result into the next. The state tests treat the saved
 * bytes as the measure of sameness, since two processors with equal state must save equal blocks.
 */
#include <gtest/gtest.h>

#include "editor/TonewickEditor.h"

#include "ProductTestSupport.h"
#include "TonewickProcessor.h"
#include "amp/GemelConfig.h"
#include "common/SpectralLines.h"

#include <cmath>
#include <vector>

using namespace ProductTestSupport;

// Plays one plucked note through each supported pairing of inputs, outputs and mono mode. The
// reverbs are switched off so that the channel comparisons see only the direct chain.
TEST (TonewickProcessor, EachChannelConfigurationPlaysTheNoteThroughTheChain)
{
    struct Case
    {
        // The name goes into SCOPED_TRACE, so a failure tells which row it came from.
        const char* name;
        int inputs, outputs;
        bool mono;
        bool rightInputSilent;
        // True demands identical outputs. False demands a quiet right output, but only where there
        // are two outputs, so the one-output row skips both comparisons.
        bool outputsEqual;
    };

    // The last two rows have the same two-in, two-out layout and the same silent right input. Only
    // the mono switch differs, so together they show that the switch, not the layout, decides
    // whether the left note reaches the right output.
    const Case cases[] = {
        { "mono", 1, 1, true, false, false },
        { "mono to stereo from one input", 1, 2, false, false, true },
        { "mono to stereo from two inputs", 2, 2, true, true, true },
        { "stereo keeps the channels apart", 2, 2, false, true, false },
    };

    const auto note = pluckedNote (48000.0, 24000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonewickProcessor processor;
        // The layout must be accepted before anything else is set up. ASSERT stops here, because
        // the later checks would mean nothing on a different channel count.
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.inputs, c.outputs)));
        processor.setMonoOn (c.mono);
        switchReverbsOff (processor);
        processor.prepareToPlay (48000.0, 256);

        std::vector<std::vector<float>> inputs { note };
        // The silent right channel is a zero-filled vector as long as the note, so both inputs
        // cover the same stretch of time.
        if (c.inputs == 2)
            inputs.push_back (c.rightInputSilent ? std::vector<float> (note.size()) : note);

        const auto out = render (processor, inputs, 256);
        ASSERT_TRUE (allFinite (out));
        EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 0.01f);

        // Exact equality, not nearness: both outputs must carry the same samples. The stride of 97
        // shares no factor with the block size of 256, so the samples compared fall at changing
        // places within the blocks.
        if (c.outputsEqual)
            for (int i = 0; i < out.getNumSamples(); i += 97)
                ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;

        // One hundredth is 40 dB down: with a left level of 0.1 the right one must stay below
        // 0.001. The bound scales with the left channel, so it does not depend on how loud the
        // amplifier happens to be.
        if (c.outputs == 2 && ! c.outputsEqual)
            EXPECT_LT (out.getRMSLevel (1, 0, out.getNumSamples()), 0.01f * out.getRMSLevel (0, 0, out.getNumSamples()));
    }
}

// Compares renders of the same note that differ in one thing only, either the input level or the
// cabinet.
TEST (TonewickProcessor, SoundsLikeAnAmplifierThroughACabinet)
{
    constexpr double rate = 48000.0;
    const auto note = pluckedNote (rate, (int) (rate * 0.5));

    // Builds a new processor per call and selects the cabinet before prepareToPlay. The note is
    // copied before scaling, so the shared original stays at full level for the next call.
    const auto renderWithCabinet = [&] (int cabinet, float level = 1.0f) {
        TonewickProcessor processor;
        processor.setMonoOn (true);
        processor.cabIrValue = cabinet;
        switchReverbsOff (processor);
        processor.prepareToPlay (rate, 256);
        auto input = note;
        for (auto& v : input)
            v *= level;
        return render (processor, { input, input }, 256);
    };

    // The amplifier distorts: the note played firmly is no scaled copy of the same note played
    // 24 dB softer, where the amplifier is nearly clean (a tenth or more of its energy is
    // distortion at the default gain and drive).
    const auto ampOnly = renderWithCabinet (CabProcessor::noCabinet);
    ASSERT_TRUE (allFinite (ampOnly));
    // 20 * log10 (0.063) is about -24, which gives the 24 dB step named above.
    const auto softAmpOnly = renderWithCabinet (CabProcessor::noCabinet, 0.063f);
    // The limit is half of the tenth expected, which leaves room for changes in the model without
    // letting a linear chain through: that would give a share near zero.
    EXPECT_GT (shareNotScalingWithLevel (ampOnly, softAmpOnly), 0.05);

    // Each cabinet colours that sound in its own way: the share of the energy above 500 Hz
    // differs by a fifth or more between no cabinet and any cabinet, and between cabinets.
    std::vector<double> shares { energyShareAbove (ampOnly, 500.0, rate) };
    // Each cabinet is measured against all shares gathered so far, then joins them. That makes
    // one, two and three comparisons, six in all, so two cabinets with the same response would
    // fail.
    for (const auto cabinet : { (int) CabProcessor::firstCabinet, (int) CabProcessor::secondCabinet, (int) CabProcessor::thirdCabinet })
    {
        SCOPED_TRACE (cabinet);
        const auto throughCabinet = renderWithCabinet (cabinet);
        ASSERT_TRUE (allFinite (throughCabinet));
        // A silent cabinet would make the energy share meaningless, so the level is checked before
        // the share is used.
        EXPECT_GT (throughCabinet.getRMSLevel (0, 0, throughCabinet.getNumSamples()), 0.005f);

        const auto share = energyShareAbove (throughCabinet, 500.0, rate);
        // The absolute logarithm treats a ratio and its inverse alike. A share of 0.24 against
        // 0.30 gives |log 0.8| = 0.22, above log 1.2 = 0.18, and passes; 0.28 against 0.30 gives
        // 0.07 and fails.
        for (const auto other : shares)
            EXPECT_GT (std::abs (std::log (share / other)), std::log (1.2)) << share << " against " << other;
        shares.push_back (share);
    }
}

// High tones through the whole chain at the common host rates, at -6 dBFS: nothing but their
// harmonics may come out. A compressor gain that moved with the waveform folded the tone's
// harmonics about the host's Nyquist frequency (7919 Hz at 44.1 kHz gave a line at 4505 Hz
// 25 dB under the tone), and images of the rate conversions would come back mixed down by the
// network. Every line stays below -50 dBc, and apart from the network's own harmonics folded about
// its 48 kHz Nyquist frequency below -75 dBc. At 7919 Hz the network's 12th harmonic lands on
// 972 Hz (measured -52 dBc; the models learnt loud high tones to keep it down), and the
// up-conversion's image of the tone, mixed with its second harmonic, comes out at 119 Hz at
// 44.1 kHz (measured -59 dBc).
TEST (TonewickProcessor, HighTonesThroughTheChainCarryNoFoldedLines)
{
    // Both limits are relative to the tone. The first holds for every line that is no harmonic of
    // it, the second once the network's own folded harmonics are left out as well. The 7919 Hz row
    // has a looser second limit because the 119 Hz line remains in that measurement.
    struct Case { double frequency, limitDb, notNetworkLimitDb; };
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto c : { Case { 1000.0, -50.0, -75.0 }, Case { 2999.0, -50.0, -75.0 }, Case { 4999.0, -50.0, -75.0 }, Case { 7919.0, -50.0, -55.0 } })
        {
            TonewickProcessor processor;
            processor.setMonoOn (true);
            switchReverbsOff (processor);
            processor.prepareToPlay (rate, 512);

            // Half a second on top of 65536 samples, 89536 at 48 kHz, so that a full power-of-two
            // stretch remains after the start of the tone.
            const auto numSamples = (1 << 16) + (int) (0.5 * rate);
            std::vector<float> tone ((size_t) numSamples);
            // The phase is computed in double. At 7919 Hz it grows to about 92,800 radians, where
            // neighbouring floats lie 0.0078 apart, and such steps would add lines of their own to
            // the tone. The peak of 0.5 is -6 dBFS.
            for (size_t i = 0; i < tone.size(); ++i)
                tone[i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * c.frequency * (double) i / rate));

            const auto out = render (processor, { tone, tone }, 512);
            ASSERT_TRUE (allFinite (out));
            const auto* samples = out.getReadPointer (0);
            // Filled in by each measurement with the frequency of the worst line. The second call
            // overwrites it, so the first result has to be reported before that call.
            double worstHz = 0.0;
            const auto level = test_support::worstNonHarmonicLineDb (samples, numSamples, c.frequency, rate, worstHz);
            EXPECT_LT (level, c.limitDb) << c.frequency << " Hz at " << rate << " Hz: " << level << " dBc at " << worstHz << " Hz";

            // 96000 is the network's rate, twice its Nyquist frequency. The 12th harmonic of 7919
            // Hz is 95028 Hz and folds to 96000 - 95028 = 972 Hz, which this call leaves out. The
            // 119 Hz line is different: the image at 88200 - 7919 = 80281 Hz plus the second
            // harmonic at 15838 Hz gives 96119 Hz, which folds to 119 Hz.
            const auto notNetwork = test_support::worstNonHarmonicLineDb (samples, numSamples, c.frequency, rate, worstHz, 96000.0);
            EXPECT_LT (notNetwork, c.notNetworkLimitDb) << c.frequency << " Hz at " << rate << " Hz: " << notNetwork << " dBc at " << worstHz << " Hz";
        }
}

// A host may hand over more samples than it announced. The result must then match the one from
// blocks of the prepared size, here with the reverbs left at their defaults so that they are
// covered too.
TEST (TonewickProcessor, BlockLongerThanPreparedSoundsAsInPreparedBlocks)
{
    const auto note = pluckedNote (44100.0, 4410);

    const auto renderInBlocksOf = [&] (int blockSize) {
        TonewickProcessor processor;
        processor.setMonoOn (false);
        processor.prepareToPlay (44100.0, 64);
        return render (processor, { note, note }, blockSize);
    };

    // All 4410 samples arrive in one call, about 69 times the prepared 64.
    const auto whole = renderInBlocksOf ((int) note.size());
    const auto pieces = renderInBlocksOf (64);

    // Two silent renders would agree perfectly, so the sound is checked before the comparison.
    ASSERT_GT (whole.getRMSLevel (0, 0, whole.getNumSamples()), 0.01f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < whole.getNumSamples(); ++i)
            ASSERT_NEAR (whole.getSample (c, i), pieces.getSample (c, i), 1.0e-5f) << c << ", " << i;
}

// Checks that the processor is assembled from the right parts once prepared, without listening to
// it.
TEST (TonewickProcessor, BuildsTheEditionsAmplifierAndCabinets)
{
    TonewickProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    ASSERT_NE (processor.ampProcessor, nullptr);
    // Casting the address gives null for any other configuration type, so the test reports a
    // failure where a reference cast would throw.
    EXPECT_NE (dynamic_cast<GemelConfig*> (&processor.ampProcessor->getConfig()), nullptr);
    EXPECT_TRUE (processor.ampProcessor->getModelLoadResult().wasOk()) << processor.ampProcessor->getModelLoadResult().getErrorMessage();

    ASSERT_NE (processor.cabProcessor, nullptr);
    // The three built-in cabinets come with an impulse response, while the custom slot starts out
    // empty.
    const std::pair<int, bool> cabinets[] = { { CabProcessor::firstCabinet, true }, { CabProcessor::secondCabinet, true },
                                              { CabProcessor::thirdCabinet, true }, { CabProcessor::customCabinet, false } };
    for (const auto& [index, present] : cabinets)
        EXPECT_EQ (processor.cabProcessor->hasImpulseResponse (index), present) << index;

    ASSERT_NE (processor.vorlexProcessor, nullptr);
    // Compares the pointers, not their values: both processors must hold the very same bypass
    // parameter, so that switching one switches the other.
    EXPECT_EQ (processor.vorlexProcessor->linkedBypassParameter.lock(), processor.cabProcessor->getSharedBypassParameter());
}

// Covers calls outside the normal prepare-then-process order and buffers with nothing in them.
TEST (TonewickProcessor, EmptyBlocksAndUnpreparedProcessingAreHarmless)
{
    TonewickProcessor processor;
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> unprepared (2, 32);
    unprepared.clear();
    // A single full-scale sample makes the silence below meaningful: before prepareToPlay the
    // block must be cleared, not passed through.
    unprepared.setSample (0, 0, 1.0f);
    processor.processBlock (unprepared, midi);
    EXPECT_FLOAT_EQ (unprepared.getMagnitude (0, 32), 0.0f);

    processor.prepareToPlay (48000.0, 32);
    // Neither of these blocks has a sample to inspect. The test is that the calls return.
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    juce::AudioBuffer<float> noChannels;
    processor.processBlock (noChannels, midi);
}

// Saves a processor with ultra quality and mono mode switched off, loads the block into a new one
// and compares. BadStatesChangeNothing shows that quality is on without a restored state, so
// finding it off here proves that the value came from the block.
TEST (TonewickProcessor, StateRoundTripRestoresParametersAndMonoMode)
{
    TonewickProcessor first;
    first.setUltraQualityOn (false);
    first.setMonoOn (false);
    const auto saved = stateOf (first);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // The root tag is part of the stored format. Renaming it would make sessions saved earlier
    // unreadable, as BadStatesChangeNothing expects other root tags to be refused.
    EXPECT_EQ (xml->getTagName(), "TonewickState");
    EXPECT_EQ (xml->getStringAttribute ("versionNumber"), "1.0.213");
    EXPECT_NE (xml->getChildByName ("PARAMETERS"), nullptr);
    EXPECT_NE (xml->getChildByName ("FILTERGRAPH"), nullptr);

    TonewickProcessor second;
    second.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_FALSE (second.getIsUltraQualityOn());
    EXPECT_FALSE (second.getIsMono());
    EXPECT_FALSE (second.isSuspended());
    // The XML is compared first because its text shows what differs; the byte comparison after it
    // is the stricter one.
    EXPECT_EQ (stateXmlOf (second)->toString(), xml->toString());
    EXPECT_EQ (stateOf (second), saved);
}

// A state is taken over as a whole or not at all. Each case spoils one aspect of a good state, and
// the processor must afterwards save exactly what it saved before.
TEST (TonewickProcessor, BadStatesChangeNothing)
{
    TonewickProcessor reference;
    const auto good = stateOf (reference);
    const auto goodXml = stateXmlOf (reference);

    const auto withRootTag = [&] (const char* tag) {
        // Works on a deep copy, so every case starts from the same unspoilt XML.
        auto xml = std::make_unique<juce::XmlElement> (*goodXml);
        xml->setTagName (tag);
        return binaryOf (*xml);
    };

    // Writes the value into every child of PARAMETERS, not just one. The text 1e999 is beyond the
    // range of a double, so it stands for infinity.
    const auto withQualityValue = [&] (const char* value) {
        auto xml = std::make_unique<juce::XmlElement> (*goodXml);
        for (auto* param : xml->getChildByName ("PARAMETERS")->getChildIterator())
            param->setAttribute ("value", value);
        return binaryOf (*xml);
    };

    // The parameters stay valid and only the graph is bad, so a loader that applied parameters
    // before checking the graph would be caught. The connection names filters 77 and -1, while the
    // graph declares only 1 and 2.
    juce::XmlElement hostileGraph (*goodXml);
    hostileGraph.deleteAllChildElementsWithTagName ("FILTERGRAPH");
    hostileGraph.addChildElement (juce::parseXML (R"(<FILTERGRAPH>
        <FILTER><PROPERTY name="uid" type="int" value="1"/><PROPERTY name="factoryId" type="int" value="999"/></FILTER>
        <FILTER><PROPERTY name="uid" type="int" value="2"/><PROPERTY name="factoryId" type="int" value="1"/>
                <STATE>@@@@</STATE><LAYOUT><INPUTS><BUS index="-5" LAYOUT="nonsense"/></INPUTS></LAYOUT></FILTER>
        <CONNECTION srcFilter="77" srcChannel="4096" dstFilter="-1" dstChannel="9"/></FILTERGRAPH>)").release());

    const char garbageBytes[] = "this is not a state at all, just text";
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "garbage", juce::MemoryBlock (garbageBytes, sizeof (garbageBytes)) },
        { "truncated", truncated },
        { "a single byte", juce::MemoryBlock (good.getData(), 1) },
        { "another root", withRootTag ("SomethingElse") },
        { "root in other case", withRootTag ("tonewickstate") },
        { "a parameter value that is not a number", withQualityValue ("nan") },
        { "an infinite parameter value", withQualityValue ("1e999") },
        { "a hostile graph", binaryOf (hostileGraph) },
    };

    for (const auto& [name, data] : cases)
    {
        SCOPED_TRACE (name);
        TonewickProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        // Taken after prepareToPlay, so the comparison sees only what setStateInformation did.
        const auto before = stateOf (processor);

        processor.setStateInformation (data.getData(), (int) data.getSize());

        EXPECT_EQ (stateOf (processor), before);
        // A loader that suspends processing while it works must resume on the refusing path too,
        // or the plug-in would stay silent.
        EXPECT_FALSE (processor.isSuspended());
        EXPECT_TRUE (processor.getIsUltraQualityOn());

        // And the processor still passes audio.
        const auto out = processConstant (processor, { 0.5f, 0.5f }, 64);
        EXPECT_GT (out.getMagnitude (0, 64), 0.0f);
    }

    // A null pointer with size zero must be ignored as well. Comparing with the reference's block
    // also relies on two new processors saving identical bytes.
    TonewickProcessor processor;
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (processor), good);
}

// The editor must be the product's own, not JUCE's generic list of sliders.
TEST (TonewickProcessor, OffersTheProductEditor)
{
    TonewickProcessor processor;
    ASSERT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<TonewickEditor*> (editor.get()), nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    // The processor remembers its active editor, so it has to be told before the unique_ptr
    // destroys it at the end of the scope.
    processor.editorBeingDeleted (editor.get());
}

TEST (TonewickProcessor, ItsOneProgramHasANameAndItClaimsNoMidi)
{
    // Hosts and the VST3 validator list programs by name; the plug-in has no event bus.
    TonewickProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
}

// Tries both ends and the centre of the pan range. If panning acted on the single output, an end
// position could take the sound away.
TEST (TonewickProcessor, StereoInputToOneOutputPlaysAtEveryPanPosition)
{
    // Two inputs and one output: the mono chain, never the panner's two-output one.
    const auto note = pluckedNote (48000.0, 24000);

    for (const auto pan : { -100.0f, 0.0f, 100.0f })
    {
        SCOPED_TRACE (pan);
        TonewickProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (2, 1)));
        processor.setMonoOn (true);
        // Checks the chosen configuration directly, so a wrong choice shows up even if the note is
        // still audible.
        EXPECT_EQ (processor.getChannelConfig(), KorvaneProcessorBase::Mono);
        setParameter (processor, "pan", pan);
        switchReverbsOff (processor);
        processor.prepareToPlay (48000.0, 256);

        // The guitar on either input is heard.
        for (const auto& inputs : { std::vector<std::vector<float>> { note, {} }, std::vector<std::vector<float>> { {}, note } })
        {
            const auto out = render (processor, inputs, 256);
            ASSERT_EQ (out.getNumChannels(), 1);
            ASSERT_TRUE (allFinite (out));
            EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 0.01f);
        }
    }
}
