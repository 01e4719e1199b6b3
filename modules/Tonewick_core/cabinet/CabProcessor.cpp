/*
 * Convolves a stereo signal with a pair of engines, one per channel, that are given the same
 * responses in the same slots. The constructor decodes the configured responses into slots 0 to 2,
 * and the user's response goes into slot 3. A selection maps the public index to a slot, passes it
 * to both engines and sets the bypass; processBlock then convolves and applies the trim and the
 * host-rate factor as one gain. The values shared between threads, such as gains, index and rate,
 * are atomics. A timer does the restaging that the engines ask for.
 */
#include "Tonewick_core/cabinet/CabProcessor.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"
#include "audio_file_reading/AudioFileReading.h"
#include "dsp_utils/FiniteSignal.h"

#include "Tonewick_core/module_editors/CabProcessorEditor.h"

#include <cmath>

const juce::Identifier CabProcessor::convolutionOutId ("convolutionOut");

namespace
{
const juce::String zeroRateInitialiseMessage ("Trying to initialize an IR with sampleRate 0.0!!!");
const juce::String manualNormaliseMessage ("Trimming and Normalising IR manually!");

using Trim = kx::ConvolutionEngine::Trim;
using Normalise = kx::ConvolutionEngine::Normalise;
} // namespace

// convolveFunction is built once here, so processBlock passes the same callable for each block
// instead of making one from a lambda.
CabProcessor::CabProcessor (const CabConfig& config)
    : KorvaneProcessorModuleBase ("Cab", 0, BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      normaliseEmbeddedIRsManually (config.normaliseEmbeddedIRsManually),
      normaliseCustomIRManually (config.normaliseCustomIRManually),
      convolveFunction ([this] (juce::AudioBuffer<float>& buffer) { convolve (buffer); })
{
    // impulseResponses is a public vector that can be filled without addIR, so the count is
    // limited again. A fourth entry would run past the embedded array and land in slot 3, which
    // belongs to the user's response.
    const auto count = juce::jmin ((int) config.impulseResponses.size(), CabConfig::maxImpulseResponses);
    for (int n = 0; n < count; ++n)
    {
        const auto& entry = config.impulseResponses[(size_t) n];
        // An entry that is skipped or fails leaves its own slot empty and does not move the later
        // ones: the third entry stays in slot 2 and is still chosen by index 4. The final true
        // means the module's normaliser scales these responses without trimming them.
        if (entry.data != nullptr && entry.size >= 1 && entry.sampleRate > 0.0)
            initializeImpulseResponse (n, entry.data, entry.size, entry.sampleRate, normaliseEmbeddedIRsManually, true);
    }

    moduleTree.setProperty (convolutionOutId, defaultTrimDB, nullptr);
    startTimerHz (20);
}

CabProcessor::~CabProcessor()
{
    // The callback uses the engines, so it has to stop before they are destroyed. The juce::Timer
    // base would stop it only after the members are gone.
    stopTimer();
}

//==============================================================================
int CabProcessor::slotForIndex (int index) noexcept
{
    // Index order is not slot order: 3 gives slot 1, 4 gives slot 2, and 2 gives slot 3. Callers
    // must test for -1 before using the result as a slot.
    switch (index)
    {
        case firstCabinet:  return 0;
        case secondCabinet: return 1;
        case thirdCabinet:  return 2;
        case customCabinet: return customSlot;
        default:            return -1;
    }
}

bool CabProcessor::hasImpulseResponse (int index) const noexcept
{
    const auto slot = slotForIndex (index);
    // Asking the left engine is enough, because each response is given to both engines together.
    return slot >= 0 && engineLeft.hasResponse (slot);
}

CabProcessor::ResponsePtr CabProcessor::getEmbeddedImpulseResponse (int embeddedSlot) const
{
    return juce::isPositiveAndBelow (embeddedSlot, CabConfig::maxImpulseResponses)
               ? embeddedImpulseResponses[(size_t) embeddedSlot]
               : nullptr;
}

bool CabProcessor::initializeImpulseResponse (int embeddedSlot, const char* data, int size, double sampleRate,
                                              bool trimAndNormalise, bool skipTrim)
{
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (! (sampleRate > 0.0))
    {
        juce::Logger::writeToLog (zeroRateInitialiseMessage);
        return false;
    }

    const auto reader = audio_file_reading::open (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false),
                                                  { "the cabinet", "WAV, AIFF, FLAC and Ogg Vorbis" }).reader;

    // juce::AudioBuffer takes its length as an int, so a longer response has to be refused before
    // the cast below. The null test must come first, since the others read through the pointer.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        juce::Logger::writeToLog ("CabProcessor: embedded impulse response " + juce::String (embeddedSlot + 1)
                                  + " is unreadable or empty; the slot stays empty");
        return false;
    }

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        return false;

    auto converted = std::make_shared<audio_file_data::AudioFileData> (
        normaliseInpulseResponse (buffer, sampleRate, trimAndNormalise, skipTrim));

    // Empty data means the normaliser refused the response or found samples that are not finite.
    // Returning here keeps it out of the array and both engines.
    if (converted->isEmpty())
        return false;

    // The array and both engines are given the same shared object, so the two channels work from
    // one decoded response.
    embeddedImpulseResponses[(size_t) embeddedSlot] = converted;
    engineLeft.setSlotResponse (embeddedSlot, converted);
    engineRight.setSlotResponse (embeddedSlot, converted);
    return true;
}

// The caller's buffer is trimmed and scaled in place before it is converted. The normaliser is a
// member that is prepared anew on each manual pass, so two such calls must not overlap.
audio_file_data::AudioFileData CabProcessor::normaliseInpulseResponse (juce::AudioBuffer<float>& response,
                                                                       double sampleRate,
                                                                       bool trimAndNormalise, bool skipTrim)
{
    if (trimAndNormalise)
    {
        juce::Logger::writeToLog (manualNormaliseMessage);

        if (! skipTrim)
            kx::ImpulseResponseNormaliser::trimSilence (response);

        // The sizes are read after the trim, so they describe the response that is about to be
        // normalised.
        normaliser.prepare ({ sampleRate, (juce::uint32) response.getNumSamples(), (juce::uint32) response.getNumChannels() });

        if (! normaliser.normaliseImpulseResponse (response, sampleRate, true))
            return {};
    }
    else if (! kx::ImpulseResponseNormaliser::isFinite (response))
    {
        // Without manual normalising nothing is scaled here, but a NaN or infinite sample still
        // has to be kept away from the engines.
        return {};
    }

    return audio_file_data::fromAudioBuffer (response, sampleRate);
}

juce::Result CabProcessor::setCustomImpulseResponse (audio_file_data::AudioFileData response)
{
    if (response.frames.isEmpty())
        return juce::Result::fail ("The impulse response has no samples");
    if (! (response.sampleRate > 0.0))
        return juce::Result::fail ("The impulse response has no sample rate");

    // One NaN would make every output sample NaN for as long as the response is selected.
    for (int channel = 0; channel < response.frames.getNumChannels(); ++channel)
        if (! dsputils::allFinite (response.frames.getChannel (channel), response.frames.getNumFrames()))
            return juce::Result::fail ("The impulse response holds samples that are not numbers");

    // Reached only when the checks above have passed, so a refusal leaves the previous response in
    // place. Both engines receive the new one together, which hasImpulseResponse relies on.
    customImpulseResponse = std::make_shared<const audio_file_data::AudioFileData> (std::move (response));
    engineLeft.setSlotResponse (customSlot, customImpulseResponse);
    engineRight.setSlotResponse (customSlot, customImpulseResponse);
    return juce::Result::ok();
}

//==============================================================================
bool CabProcessor::setSelectedImpulseResponse (int index, bool loadImmediately)
{
    if (index == noCabinet)
    {
        // The engines keep their response, so choosing the same cabinet again needs no load.
        selectedIndex.store (index);
        // The index is stored first because updateCompensation reads it back.
        setBypass (true);
        updateCompensation();
        return true;
    }

    // May run on the audio thread: a refusal is counted, never logged.
    const auto slot = slotForIndex (index);
    if (slot < 0 || ! engineLeft.hasResponse (slot))
    {
        refusedSelections.fetch_add (1, std::memory_order_relaxed);
        return false;
    }

    // A response the module has normalised itself already has its final level, and a second pass
    // in the engine would change it. With normaliseEmbeddedIRsManually set, index 0 is therefore
    // selected with Trim::no and Normalise::no.
    const bool manual = index == customCabinet ? normaliseCustomIRManually : normaliseEmbeddedIRsManually;
    const auto trim = manual ? Trim::no : Trim::yes;
    const auto normalise = manual ? Normalise::no : Normalise::yes;

    // Both engines get the same slot and flags; a difference would put separate cabinets on left
    // and right.
    engineLeft.selectSlot (slot, loadImmediately, trim, normalise);
    engineRight.selectSlot (slot, loadImmediately, trim, normalise);

    selectedIndex.store (index);
    setBypass (false);
    updateCompensation();
    return true;
}

// Writes only on a change, so moving from one cabinet to another leaves the bypass alone.
void CabProcessor::setBypass (bool shouldBeBypassed)
{
    // The block path hands a new cabinet over on the audio thread.
    if (bypassParameter->get() != shouldBeBypassed)
        setBypassDirectly (shouldBeBypassed);
}

// The factor is 1 / sqrt (rate / 96 kHz): about 1.41 for a 48 kHz host and 0.71 at 192 kHz. The
// no-cabinet index takes the rate factor too, as neither flag covers it.
float CabProcessor::compensationFor (int index, double hostSampleRate, bool embeddedManual, bool customManual) noexcept
{
    const bool embedded = index == firstCabinet || index == secondCabinet || index == thirdCabinet;
    if ((embedded && embeddedManual) || (index == customCabinet && customManual))
        return 1.0f;

    return kx::ImpulseResponseNormaliser::rateFactor (hostSampleRate);
}

// Works from the stored index and host rate, so a caller must store its new value before calling
// this.
void CabProcessor::updateCompensation() noexcept
{
    sampleRateCompensation.store (compensationFor (selectedIndex.load(), currentSampleRate.load(),
                                                   normaliseEmbeddedIRsManually, normaliseCustomIRManually));
}

//==============================================================================
void CabProcessor::setTrimDB (float dB)
{
    moduleTree.setProperty (convolutionOutId, dB, nullptr);
    // The one decibel rule: a saved trim of 1e11 dB would otherwise be an infinite gain.
    trimGain.exchange (kx::decibelGain (dB));
}

void CabProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property != convolutionOutId)
        return;

    // setTrimDB writes the value just read back to the tree. A ValueTree sends no message for an
    // unchanged value, so the two methods do not call each other endlessly.
    setTrimDB ((float) moduleTree.getProperty (convolutionOutId, defaultTrimDB));
}

//==============================================================================
void CabProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Stored before updateCompensation at the end reads it; otherwise the gain would keep the
    // factor of the previous host rate.
    currentSampleRate.store (sampleRate);
    KorvaneProcessorModuleBase::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    engineLeft.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    engineRight.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    updateCompensation();
}

void CabProcessor::releaseResources()
{
    // Only the engines are reset; this object keeps its decoded responses and the selected index
    // for the next preparation.
    reset();
}

void CabProcessor::reset()
{
    engineLeft.reset();
    engineRight.reset();
}

void CabProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // convolve takes channel 0 without a check, so a buffer with no channels must not get that
    // far.
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    processWithBypassChecks (EffectType::insert, buffer, convolveFunction);
}

void CabProcessor::convolve (juce::AudioBuffer<float>& buffer) noexcept
{
    // A buffer flagged as clear can still receive the tail of earlier blocks, and applyGain does
    // nothing while that flag is set.
    buffer.setNotClear();

    juce::dsp::AudioBlock<float> block (buffer);
    engineLeft.process (block.getSingleChannelBlock (0));
    // A mono buffer uses the left engine alone.
    if (buffer.getNumChannels() >= 2)
        engineRight.process (block.getSingleChannelBlock (1));

    buffer.applyGain (trimGain.load() * sampleRateCompensation.load());
}

void CabProcessor::timerCallback()
{
    // Timer callbacks run on the message thread, which keeps this work out of the audio callback.
    // Each engine is asked separately, as one may need it without the other.
    if (engineLeft.needsRestage())
        engineLeft.restageSlots();
    if (engineRight.needsRestage())
        engineRight.restageSlots();
}

juce::AudioProcessorEditor* CabProcessor::createEditor()
{
    // The caller takes ownership of the new editor, as JUCE expects from createEditor.
    return new CabProcessorEditor (*this);
}
