/*
 * Mixes a convolved room signal with the dry input under the control of one knob. prepareToPlay()
 * builds the convolver from the decoded response at no more than 48 kHz. processBlock() then reads
 * the settings once and sends slices through processChunk(), which keeps a dry copy, applies
 * crossfeed and pre-delay, convolves (through the resampler at higher host rates), and mixes wet
 * and dry with two ramped gains. The wet gain is held at zero until the response is found
 * installed, and a switched-off cabinet acts as a knob at zero. After prepareToPlay() refuses a
 * rate, blocks pass unchanged.
 */
#include "KX_dsp_modules/room_reverb/RoomReverbProcessor.h"

#include "audio_file_reading/AudioFileReading.h"
#include "dsp_utils/BlockSlices.h"
#include "dsp_utils/FiniteSignal.h"

#include <algorithm>
#include <cmath>

namespace kx
{
namespace
{
    constexpr double convolutionRateCeiling = 48000.0;
    constexpr double maximumRoomPreDelaySeconds = 0.05;
    constexpr int preDelayMargin = 8;
    // A response that arrives after the wet path started is faded in over this time.
    constexpr double engineCrossfadeSeconds = 0.05;

    // Small first partitions behind a direct-form head, growing to 8192 for the long tail.
    constexpr partitioned_convolution::PartitionedConvolver::Layout convolutionLayout { 64, 8192 };


    /** dB to gain, with -120 dB and below (and anything not finite) counting as silence. */
    float levelFromDb (float db) noexcept
    {
        return std::isfinite (db) && db > -120.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
    }

    // Nothing a room response could need; far less than a corrupt header could ask for.
    constexpr int maximumResponseChannels = 8;
    constexpr double maximumResponseSeconds = 60.0;

    /** False for a header that could not describe a room response held in its bytes. A
        corrupt header may claim far more audio than the bytes hold: never allocate for that. */
    bool isPlausibleResponse (const audio_file_reading::OpenedFile& opened) noexcept
    {
        const auto& reader = *opened.reader;

        // The rate test is a negated range so that a NaN rate, which fails every comparison, is
        // refused too.
        if (reader.numChannels == 0 || reader.numChannels > (unsigned int) maximumResponseChannels
            || reader.lengthInSamples <= 0 || ! (reader.sampleRate > 0.0 && reader.sampleRate <= 768000.0))
            return false;

        // At 48 kHz the limit is 2,880,000 frames. At the highest accepted rate, 768 kHz, it is
        // 46,080,000, so the length that readIr() casts to int fits.
        if (reader.lengthInSamples > (juce::int64) (maximumResponseSeconds * reader.sampleRate))
            return false;

        // Uncompressed samples must all be in the bytes, compressed ones fit in them.
        return ! opened.overstatedFrames.has_value();
    }

    int headSizeForBlock (int blockSize) noexcept
    {
        if (blockSize >= 2048) return 8192;
        if (blockSize >= 256) return 4096;
        if (blockSize >= 128) return 2048;
        return 1024;
    }
} // namespace

// The response is decoded once, here; prepareToPlay() only converts it to the rate it needs.
// Without a configuration it stays empty.
RoomReverbProcessor::RoomReverbProcessor (juce::AudioParameterFloat& roomToUse, RoomReverbState& stateToUse,
                                          std::unique_ptr<RoomReverbConfigBase> configToUse)
    : PlainEffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      room (roomToUse),
      state (stateToUse),
      config (std::move (configToUse))
{
    if (config != nullptr)
        impulseResponse = readIr (config->getIrData(), config->getIrSize());
}

RoomReverbProcessor::~RoomReverbProcessor() = default;

// Returns the response with its own channel count and recorded rate. Any failure gives an empty
// buffer, which prepareToPlay() treats as having no response.
juce::AudioBuffer<float> RoomReverbProcessor::readIr (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};

    // The final false makes the stream read the caller's bytes in place instead of copying them,
    // so they must stay valid during this call.
    const auto opened = audio_file_reading::open (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false),
                                                  { "the room reverb", "WAV, AIFF, FLAC and Ogg Vorbis" });
    const auto& reader = opened.reader;

    if (reader == nullptr || ! isPlausibleResponse (opened))
        return {};

    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, length);

    if (! reader->read (&buffer, 0, length, 0, true, true))
        return {};

    return buffer;
}

double RoomReverbProcessor::getTailLengthSeconds() const
{
    // Uses the response as recorded, so the result does not depend on the host rate: 96,000
    // samples recorded at 48 kHz give 2 seconds.
    const auto rate = config != nullptr ? config->getIrSampleRate() : 0.0;
    return rate > 0.0 ? impulseResponse.getNumSamples() / rate : 0.0;
}

bool RoomReverbProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Input and output must match because each block is processed in place.
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void RoomReverbProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // The negated test also catches NaN. A stored rate of zero makes processBlock() return before
    // it touches anything that was not prepared.
    if (! (newSampleRate > 0.0))
    {
        sampleRate = 0.0;
        return;
    }

    sampleRate = newSampleRate;
    headSize = headSizeForBlock (maximumExpectedSamplesPerBlock);

    const auto k = (int) std::ceil (sampleRate / convolutionRateCeiling);
    // A whole divisor brings the rate to the ceiling or below: 44.1 and 48 kHz stay as they are,
    // 88.2 kHz is halved to 44.1, and 192 kHz is divided by 4 to 48.
    rateDivisor = k >= 2 ? k : 1;
    runsAtHostRate = rateDivisor == 1;
    const auto internalRate = sampleRate / rateDivisor;

    maximumBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 1);
    // The convolution takes blocks of any length, so the resampler's block size needs no keeping.
    if (! runsAtHostRate)
        resampler.prepareToPlay (maximumBlockSize, sampleRate, (double) (int) internalRate, 2);

    const auto irRate = config != nullptr ? config->getIrSampleRate() : 0.0;
    const auto hasResponse = impulseResponse.getNumSamples() > 0 && irRate > 0.0;

    // Built here, at the convolution's rate and normalised, so the response plays from the first
    // block. Without one a unit impulse stands in.
    juce::AudioBuffer<float> atRate (1, 1);
    atRate.setSample (0, 0, 1.0f);
    if (hasResponse)
        atRate = partitioned_convolution::prepareResponse (impulseResponse, irRate, internalRate, { 2, false, true });

    convolution = std::make_unique<partitioned_convolution::MultichannelConvolver> (atRate, 2, convolutionLayout);

    // Zero means the unit impulse is in use, which counts as installed at once. Otherwise the
    // convolver must report this exact length; until it does, -1 marks the response as still
    // awaited and processChunk() holds the wet gain at zero.
    expectedResponseSize = hasResponse ? atRate.getNumSamples() : 0;
    const auto installed = expectedResponseSize <= 1 || convolution->getResponseLength() == expectedResponseSize;
    samplesUntilResponseAudible = installed ? 0 : -1;
    responseInstalled = installed;

    dryCopy.setSize (2, maximumBlockSize);
    dryCopy.clear();

    const auto rampLength = mixRampLengthInSamples (sampleRate);
    // Wet 0 and dry 1 are also what computeGainTargets() gives for a knob at zero.
    wetGain.prepare (maximumBlockSize, rampLength, 0.0f);
    dryGain.prepare (maximumBlockSize, rampLength, 1.0f);

    // At 48 kHz this is 2400 + 8 = 2408 samples. processChunk() clamps the delay to one less,
    // 2407, so the margin leaves the full 50 ms reachable.
    preDelayMaximum = (int) std::ceil (maximumRoomPreDelaySeconds * sampleRate) + preDelayMargin;
    for (auto& line : preDelays)
        line.prepare (preDelayMaximum, maximumBlockSize);

    // The dry signal leaves in the block it came in. Only the wet path carries the resampler's
    // round trip, 16 host samples at 96 kHz.
    setLatencySamples (0);
}

void RoomReverbProcessor::releaseResources()
{
    if (convolution != nullptr)
        convolution->reset();
}

float RoomReverbProcessor::readKnob() const noexcept
{
    // The normalised position; AudioParameterFloat keeps getValue() private.
    const auto& parameter = static_cast<const juce::AudioProcessorParameter&> (room);
    // A parameter value that is not finite reads as zero, which turns the room down rather than
    // up.
    return juce::jlimit (0.0f, 1.0f, dsputils::finiteOr (parameter.getValue(), 0.0f));
}

RoomReverbProcessor::GainTargets RoomReverbProcessor::computeGainTargets (float knob, const RoomReverbState& s) noexcept
{
    // The floor keeps the exponent positive, so that a knob at zero gives a power of exactly 0.
    // With an exponent of 0 the power would be 1, and the room would play at full level with the
    // knob down.
    const auto wetSkew = std::max (dsputils::finiteOr (s.wetSkew.load(), 1.0f), 0.01f);
    const auto drySkew = std::max (dsputils::finiteOr (s.drySkew.load(), 1.0f), 0.01f);

    GainTargets targets;
    targets.wet = std::pow (knob, wetSkew) * levelFromDb (s.wetEndpointDb.load()) * levelFromDb (s.wetTrimDb.load());
    // Moves the dry gain from 1 at knob zero to the endpoint gain at full knob. With the knob at
    // 0.5, a skew of 2 and an endpoint of -6 dB (0.501), it is 0.25 * (0.501 - 1) + 1, about
    // 0.875.
    targets.dry = std::pow (knob, drySkew) * (levelFromDb (s.dryEndpointDb.load()) - 1.0f) + 1.0f;
    return targets;
}

void RoomReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples == 0 || numChannels == 0 || sampleRate <= 0.0)
        return;

    float knob = 0.0f;

    if (! state.cabinetOn.load())
    {
        // The knob stays at zero, so the targets become wet 0 and dry 1 and the room fades out
        // along the gain ramps. The chunks still run through the convolution meanwhile, which is
        // why its tail has to be cleared on return.
        previousCabinetOn = false;
    }
    else
    {
        // The cabinet is back: clear the tails the room held when it went.
        if (! previousCabinetOn)
            reset();

        previousCabinetOn = true;
        knob = readKnob();
    }

    // The settings are read once per host block, so all its slices use the same values. Crossfeed
    // becomes 0 to 2, with 1 standing for 100 percent.
    const auto crossfeed = juce::jlimit (0.0f, 2.0f, dsputils::finiteOr (state.crossfeedPercent.load(), 0.0f) * 0.01f);
    const auto linearCrossfeed = state.monoInput.load();
    // Counted in host-rate samples, because the pre-delay runs before any resampling: 20 ms at 48
    // kHz is 960.
    const auto preDelaySamples = (float) sampleRate * dsputils::finiteOr (state.preDelayMs.load(), 0.0f) * 0.001f;
    const auto invert = state.polarityInvert.load();
    const auto targets = computeGainTargets (knob, state);

    // A host block longer than the prepared maximum has to be cut: dryCopy, the gain buffers, the
    // pre-delay lines and the resampler are all sized for maximumBlockSize.
    dsputils::forEachSlice (numSamples, maximumBlockSize, [&] (int start, int length) {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start, length);
        processChunk (chunk, crossfeed, linearCrossfeed, preDelaySamples, invert, targets);
    });

    // The convolution's history and the pre-delay would carry a NaN through the whole tail.
    if (dsputils::silenceIfNotFinite (buffer))
        reset();
}

void RoomReverbProcessor::processChunk (juce::AudioBuffer<float>& buffer, float crossfeed, bool linearCrossfeed,
                                        float preDelaySamples, bool invert, GainTargets targets) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto numRoomChannels = juce::jmin (numChannels, 2);

    // Must come first, since crossfeed, pre-delay and convolution all overwrite the buffer.
    for (int ch = 0; ch < numRoomChannels; ++ch)
        dryCopy.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    // At 100 percent both gains are equal, 0.707 each or 0.5 in linear mode; at 200 percent they
    // are 0 and 1, which swaps the channels. The linear gains add up to 1, so identical channels
    // keep their level, where 0.707 twice would raise them by 3 dB.
    if (crossfeed > 0.0001f && numChannels > 1)
    {
        // Linear in mono mode (both channels carry the same source), constant power otherwise.
        const auto direct = linearCrossfeed ? 1.0f - 0.5f * crossfeed : std::cos (crossfeed * juce::MathConstants<float>::pi / 4.0f);
        const auto cross = linearCrossfeed ? 0.5f * crossfeed : std::sin (crossfeed * juce::MathConstants<float>::pi / 4.0f);
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto l = left[i], r = right[i];
            left[i] = direct * l + cross * r;
            right[i] = cross * l + direct * r;
        }
    }

    const auto delay = juce::jlimit (0.0f, (float) (preDelayMaximum - 1), preDelaySamples);
    for (int ch = 0; ch < numRoomChannels; ++ch)
        preDelays[(size_t) ch].process (buffer.getWritePointer (ch), numSamples, delay);

    convolve (juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numRoomChannels));
    watchForInstalledResponse (numSamples);

    // The buffer holds only the wet signal at this point, so the dry signal added below keeps its
    // polarity.
    if (invert)
        buffer.applyGain (-1.0f);

    // Until the room response plays, the wet path stays silent.
    wetGain.process (responseInstalled.load() ? targets.wet : 0.0f, numSamples);
    dryGain.process (targets.dry, numSamples);
    const auto* wetGains = wetGain.getSmoothedBuffer();
    const auto* dryGains = dryGain.getSmoothedBuffer();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* dry = dryCopy.getReadPointer (ch < 2 ? ch : 0);

        for (int i = 0; i < numSamples; ++i)
            out[i] = out[i] * wetGains[i] + dry[i] * dryGains[i];
    }
}

// The block is passed by value but only refers to the samples, so the result lands in the caller's
// buffer.
void RoomReverbProcessor::convolve (juce::dsp::AudioBlock<float> block) noexcept
{
    if (runsAtHostRate)
    {
        convolution->process (block);
        return;
    }

    // Here processSamplesUp() goes to the lower rate: 512 samples at 96 kHz become about 256 at 48
    // kHz. It low-passes the block in place first, and processSamplesDown() then overwrites it.
    // The two calls must stay paired for each block, because the second uses the start position
    // and sample count stored by the first.
    auto internalBlock = resampler.processSamplesUp (block);
    convolution->process (internalBlock);
    resampler.processSamplesDown (block);
}

// Runs after each chunk's convolution and moves through three states: waiting (-1), counting down
// the fade, and installed. The last one holds until prepareToPlay() runs again.
void RoomReverbProcessor::watchForInstalledResponse (int numSamples) noexcept
{
    if (responseInstalled.load())
        return;

    if (samplesUntilResponseAudible < 0)
    {
        if (convolution->getResponseLength() != expectedResponseSize)
            return;

        // Arrived in this block: let the fade from the placeholder run its course.
        samplesUntilResponseAudible = (int) std::ceil (engineCrossfadeSeconds * sampleRate);
    }

    // The chunk in which the response arrived counts too. At 48 kHz the fade is 2400 samples, so
    // with chunks of 512 the wet path opens in the fifth.
    samplesUntilResponseAudible -= numSamples;
    if (samplesUntilResponseAudible <= 0)
    {
        samplesUntilResponseAudible = 0;
        responseInstalled = true;
    }
}

// Clears signal history only. The gains and the installed state stay, so ramps carry on where they
// were. processBlock() calls this while audio runs, so nothing here may allocate; the convolver is
// null until prepareToPlay() has built it.
void RoomReverbProcessor::reset()
{
    if (convolution != nullptr)
        convolution->reset();

    resampler.reset();

    for (auto& line : preDelays)
        line.reset();

    dryCopy.clear();
}

// Sets both gains straight to their current targets. The cabinet and installed-response conditions
// must match those in processBlock() and processChunk(), or the next block would ramp away from
// the values set here.
void RoomReverbProcessor::resetSmoothers()
{
    const auto knob = state.cabinetOn.load() ? readKnob() : 0.0f;
    const auto targets = computeGainTargets (knob, state);
    wetGain.reset (responseInstalled.load() ? targets.wet : 0.0f);
    dryGain.reset (targets.dry);
}
} // namespace kx
