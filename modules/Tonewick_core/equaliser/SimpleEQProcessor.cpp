/*
 * Runs the stereo signal through seven IIR bands in series, with their settings held in the
 * module's value tree. A tree write calls the listener, which finds the band and setting, stores
 * the converted value and designs the band anew; the result waits in that band's pending slot
 * until the audio thread copies it into the running filter at the start of a block. The on flags
 * skip that route and are read atomically in each processed block. One table of band defaults ties
 * property names, filter types and array positions together.
 */
#include "Tonewick_core/equaliser/SimpleEQProcessor.h"

#include "Tonewick_core/equaliser/SimpleEQComponent.h"

#include "KX_dsp_modules/module_base/DecibelGain.h"

namespace kx
{
const juce::Identifier SimpleEQProcessor::lowCutFreqId ("lowCutFreq"), SimpleEQProcessor::lowCutQId ("lowCutQ"),
    SimpleEQProcessor::lowCutOnId ("lowCutOn");
const juce::Identifier SimpleEQProcessor::lowShelfFreqId ("lowShelfFreq"), SimpleEQProcessor::lowShelfGainId ("lowShelfGain"),
    SimpleEQProcessor::lowShelfQId ("lowShelfQ"), SimpleEQProcessor::lowShelfOnId ("lowShelfOn");
const juce::Identifier SimpleEQProcessor::lowMidPeakFreqId ("lowMidPeakFreq"), SimpleEQProcessor::lowMidPeakGainId ("lowMidPeakGain"),
    SimpleEQProcessor::lowMidPeakQId ("lowMidPeakQ"), SimpleEQProcessor::lowMidPeakOnId ("lowMidPeakOn");
const juce::Identifier SimpleEQProcessor::midMidPeakFreqId ("midMidPeakFreq"), SimpleEQProcessor::midMidPeakGainId ("midMidPeakGain"),
    SimpleEQProcessor::midMidPeakQId ("midMidPeakQ"), SimpleEQProcessor::midMidPeakOnId ("midMidPeakOn");
const juce::Identifier SimpleEQProcessor::highMidPeakFreqId ("highMidPeakFreq"), SimpleEQProcessor::highMidPeakGainId ("highMidPeakGain"),
    SimpleEQProcessor::highMidPeakQId ("highMidPeakQ"), SimpleEQProcessor::highMidPeakOnId ("highMidPeakOn");
const juce::Identifier SimpleEQProcessor::highShelfFreqId ("highShelfFreq"), SimpleEQProcessor::highShelfGainId ("highShelfGain"),
    SimpleEQProcessor::highShelfQId ("highShelfQ"), SimpleEQProcessor::highShelfOnId ("highShelfOn");
const juce::Identifier SimpleEQProcessor::highCutFreqId ("highCutFreq"), SimpleEQProcessor::highCutQId ("highCutQ"),
    SimpleEQProcessor::highCutOnId ("highCutOn");

namespace
{
// A Q property of 1 thus means a filter Q of about 0.7071, the Butterworth value, which has no
// resonant peak.
constexpr float sqrtTwo = 1.4142135f;
constexpr float silenceDB = -100.0f;

enum class Setting { frequency, gain, q, on };

struct PropertyBinding
{
    const juce::Identifier* property;
    size_t band;
    Setting setting;
};

// One row per band. Q 1, gain 0 dB and on are the same for each band, so they are not columns here
// but are written where the defaults are used.
struct BandDefaults
{
    int type;
    const juce::Identifier* frequencyId;
    const juce::Identifier* gainId; // null for the cut filters
    const juce::Identifier* qId;
    const juce::Identifier* onId;
    double frequency;
};

using EQ = SimpleEQProcessor;

// Row order is the band index used by filters and pendingDesigns, and so the order of processing.
// The table holds the identifiers' addresses and not copies, so it can be built without reading
// them.
const std::array<BandDefaults, EQ::numBands>& bandDefaults()
{
    static const std::array<BandDefaults, EQ::numBands> defaults { {
        { EQ::highPass, &EQ::lowCutFreqId, nullptr, &EQ::lowCutQId, &EQ::lowCutOnId, 0.0 },
        { EQ::lowShelf, &EQ::lowShelfFreqId, &EQ::lowShelfGainId, &EQ::lowShelfQId, &EQ::lowShelfOnId, 200.0 },
        { EQ::peak, &EQ::lowMidPeakFreqId, &EQ::lowMidPeakGainId, &EQ::lowMidPeakQId, &EQ::lowMidPeakOnId, 500.0 },
        { EQ::peak, &EQ::midMidPeakFreqId, &EQ::midMidPeakGainId, &EQ::midMidPeakQId, &EQ::midMidPeakOnId, 1000.0 },
        { EQ::peak, &EQ::highMidPeakFreqId, &EQ::highMidPeakGainId, &EQ::highMidPeakQId, &EQ::highMidPeakOnId, 4000.0 },
        { EQ::highShelf, &EQ::highShelfFreqId, &EQ::highShelfGainId, &EQ::highShelfQId, &EQ::highShelfOnId, 8000.0 },
        { EQ::lowPass, &EQ::highCutFreqId, nullptr, &EQ::highCutQId, &EQ::highCutOnId, 22000.0 },
    } };
    return defaults;
}

// Searches the rows in turn and writes binding only on a match; for example midMidPeakQ gives band
// 3 and Setting::q. An unknown property returns false and leaves binding unset, so check the
// result before reading it.
bool findBinding (const juce::Identifier& property, PropertyBinding& binding)
{
    const auto& defaults = bandDefaults();
    for (size_t band = 0; band < defaults.size(); ++band)
    {
        const auto& d = defaults[band];
        const std::pair<const juce::Identifier*, Setting> candidates[] = {
            { d.frequencyId, Setting::frequency }, { d.gainId, Setting::gain }, { d.qId, Setting::q }, { d.onId, Setting::on }
        };
        // A cut band's gain candidate is null and must be skipped before the comparison
        // dereferences it.
        for (const auto& [id, setting] : candidates)
            if (id != nullptr && *id == property)
            {
                binding = { id, band, setting };
                return true;
            }
    }
    return false;
}
} // namespace

SimpleEQProcessor::SimpleEQProcessor()
    : KorvaneProcessorModuleBase ("SimpleEQ", 0, BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Types go in first, since the tree writes below can trigger designs and a band starts out as
    // a peak.
    const auto& defaults = bandDefaults();
    for (size_t band = 0; band < numBands; ++band)
        filters[band].type = defaults[band].type;

    // The tree listener copies each default into its band and designs it.
    for (const auto& d : defaults)
    {
        moduleTree.setProperty (*d.frequencyId, d.frequency, nullptr);
        if (d.gainId != nullptr)
            moduleTree.setProperty (*d.gainId, 0.0, nullptr);
        moduleTree.setProperty (*d.qId, 1.0, nullptr);
        moduleTree.setProperty (*d.onId, true, nullptr);
    }

    // The listener designs only on a change, and band 3's default of 1000 Hz equals the value its
    // filter starts with. Designing every band here removes the dependence on such matches.
    for (size_t band = 0; band < numBands; ++band)
        calculateCoefficients (band);
    applyPendingDesigns();
}

SimpleEQProcessor::~SimpleEQProcessor() = default;

void SimpleEQProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    PropertyBinding binding;
    if (! findBinding (property, binding))
        return;

    // A property missing from a restored state takes its default; a value that is not a finite
    // number (a corrupt state) changes nothing.
    const auto& defaults = bandDefaults()[binding.band];
    const juce::var fallback = binding.setting == Setting::frequency ? juce::var (defaults.frequency)
                             : binding.setting == Setting::q         ? juce::var (1.0)
                             : binding.setting == Setting::gain      ? juce::var (0.0)
                                                                     : juce::var (true);
    const auto value = moduleTree.getProperty (property, fallback);
    if (binding.setting != Setting::on && ! std::isfinite ((double) value))
        return;

    auto& filter = filters[binding.band];

    switch (binding.setting)
    {
        case Setting::frequency:
        {
            const auto frequency = (float) value;
            if (frequency != filter.frequency)
            {
                filter.frequency = frequency;
                calculateCoefficients (binding.band);
            }
            break;
        }
        case Setting::q:
        {
            const auto q = (float) value / sqrtTwo;
            if (q != filter.q)
            {
                filter.q = q;
                calculateCoefficients (binding.band);
            }
            break;
        }
        case Setting::gain:
            setGainDB (binding.band, (float) value);
            break;
        case Setting::on:
            filter.on.store ((bool) value);
            break;
    }
}

// The dB value becomes a linear gain before it is compared, so moves between values at or below
// -100 dB cause no new design.
void SimpleEQProcessor::setGainDB (size_t band, float dB)
{
    if (band >= numBands)
        return;

    const auto gain = kx::decibelGain (dB, silenceDB);
    if (gain != filters[band].gain)
    {
        filters[band].gain = gain;
        calculateCoefficients (band);
    }
}

// Designs into a local object first and takes the lock only to copy five floats, so the audio
// thread finds it held just briefly. A second design made before the first is taken overwrites it,
// and the latest one is applied.
void SimpleEQProcessor::calculateCoefficients (size_t band)
{
    if (band >= numBands)
        return;

    using C = juce::dsp::IIR::Coefficients<float>;
    const auto& filter = filters[band];

    // Keep every design valid: corners below Nyquist (a low cut at 0 Hz designs the identity, a
    // high cut has a floor of 10 Hz), and a Q above 0.
    const auto lowest = filter.type == lowPass ? 10.0f : 0.0f;
    // At 44100 Hz the ceiling is 22005.9 Hz, just above the high cut's default of 22000.
    // filter.frequency keeps the requested value, so a later, higher rate gets it back.
    const auto frequency = juce::jlimit (lowest, (float) (sampleRate * 0.499), filter.frequency);
    const auto q = juce::jmax (1.0e-3f, filter.q);

    C::Ptr design;
    switch (filter.type)
    {
        case highPass:  design = C::makeHighPass (sampleRate, frequency, q); break;
        case lowShelf:  design = C::makeLowShelf (sampleRate, frequency, q, filter.gain); break;
        case peak:      design = C::makePeakFilter (sampleRate, frequency, q, filter.gain); break;
        case highShelf: design = C::makeHighShelf (sampleRate, frequency, q, filter.gain); break;
        case lowPass:   design = C::makeLowPass (sampleRate, frequency, q); break;
        default:        return;
    }

    auto& pending = pendingDesigns[band];
    const juce::SpinLock::ScopedLockType lock (pending.lock);
    const auto* raw = design->getRawCoefficients();
    std::copy (raw, raw + pending.coefficients.size(), pending.coefficients.begin());
    // Set after the copy and while the lock is held, so a set flag stands for a complete design.
    pending.waiting.store (true);
}

void SimpleEQProcessor::applyPendingDesigns() noexcept
{
    for (size_t band = 0; band < numBands; ++band)
    {
        auto& pending = pendingDesigns[band];
        // Skips the lock when nothing is new; a design that arrives just after this test is found
        // at the next block.
        if (! pending.waiting.load())
            continue;

        const juce::SpinLock::ScopedTryLockType lock (pending.lock);
        if (! lock.isLocked())
            continue; // being written: taken at the next block

        // Same order every time, so the shared set keeps its storage and only its values change.
        auto* target = filters[band].duplicator.state->getRawCoefficients();
        std::copy (pending.coefficients.begin(), pending.coefficients.end(), target);
        // Cleared under the same lock, or a design written in between could lose its flag and not
        // be applied.
        pending.waiting.store (false);
    }
}

void SimpleEQProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    preparedChannels = 2;

    for (auto& filter : filters)
        filter.duplicator.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), (juce::uint32) preparedChannels });

    // Coefficients depend on the rate, so each band is designed again, and applied here so that
    // the first block need not wait for it.
    for (size_t band = 0; band < numBands; ++band)
        calculateCoefficients (band);
    applyPendingDesigns();
}

void SimpleEQProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Done ahead of the bypass return too. JUCE buffers carry a cleared flag, and some of their
    // operations treat flagged data as silence without reading it.
    buffer.setNotClear();

    if (bypassParameter->get())
        return;

    // Not reached in bypass, so new designs stay pending until a block is processed again.
    applyPendingDesigns();

    const auto channels = (size_t) juce::jmin (buffer.getNumChannels(), preparedChannels);
    if (channels == 0 || buffer.getNumSamples() == 0)
        return;

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, channels);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    // In place and in series, so each band hears the output of the one before. A band that is off
    // is skipped, and its filter history stays as it was.
    for (auto& filter : filters)
        if (filter.on.load())
            filter.duplicator.process (context);
}

// Clears the filters' histories only; coefficients, settings and pending designs stay.
void SimpleEQProcessor::reset()
{
    for (auto& filter : filters)
        filter.duplicator.reset();
}

juce::AudioProcessorEditor* SimpleEQProcessor::createEditor()
{
    return new SimpleEQComponent (*this);
}
} // namespace kx
