/*
 * Turns the shared settings into one limited snapshot per block and runs the audio through
 * pre-delay, resonator engine, equaliser and wet gain, then mixes the result with a saved copy of
 * the input. Filter coefficients and resonator controls are derived again only when the settings
 * behind them change or preparation marks them dirty. A running flag keeps the wet path alive
 * after switching off until both mix gains have settled at dry. Preparation with a positive sample
 * rate must come first; until then blocks pass unchanged.
 */
#include "KX_dsp_modules/subband_reverb/SubbandReverbProcessor.h"

#include "dsp_utils/BlockSlices.h"
#include "dsp_utils/FiniteSignal.h"

#include <algorithm>
#include <cmath>

namespace kx
{
namespace
{
    // Sets the size of the pre-delay line: 0.21 s at 48 kHz is 10080 samples. Longer settings are
    // held at the line's limit in processChunk().
    constexpr double maximumSubbandPreDelaySeconds = 0.21;
    constexpr float minimumRt20 = 0.05f;


    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;
    // Ordered b0, b1, b2, a0, a1, a2: output equals input, yet the filter keeps second-order
    // state, so switching to a real curve needs no resize.
    constexpr std::array<float, 6> identityCoefficients { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
} // namespace

template <int NumChannels>
SubbandReverbProcessor<NumChannels>::SubbandReverbProcessor (SubbandReverbState& stateToUse,
                                                             std::unique_ptr<SubbandReverbConfigBase> configToUse)
    : PlainEffectProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::mono(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::mono(), true)),
      state (stateToUse),
      config (std::move (configToUse))
{
}

template <int NumChannels>
SubbandReverbProcessor<NumChannels>::~SubbandReverbProcessor() = default;

template <int NumChannels>
bool SubbandReverbProcessor<NumChannels>::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

template <int NumChannels>
void SubbandReverbProcessor<NumChannels>::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Written as a negation so that a NaN rate is caught along with zero and negative ones. The
    // stored 0 then makes processBlock() return early.
    if (! (newSampleRate > 0.0))
    {
        sampleRate = 0.0;
        return;
    }

    sampleRate = newSampleRate;
    engine.configure ((float) sampleRate);
    engine.reset();

    // Second-order identity first, so the filters size their state here and not when the first
    // block assigns its (second-order) coefficients.
    for (auto* filter : { &highPass, &peak, &lowPass })
    {
        *filter->coefficients = identityCoefficients;
        filter->reset();
    }
    // The filters now hold identity coefficients and the rate may be new, so the cached settings
    // no longer describe them. Without this, unchanged settings would leave the equaliser flat.
    eqCache.dirty = true;

    // At least 1, because processBlock() uses it as the slice length and the scratch buffers are
    // sized by it.
    maximumBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 1);
    wetBuffer.setSize (1, maximumBlockSize);
    wetBuffer.clear();
    // Room for a stereo block too, which the supported layouts allow.
    dryCopy.setSize (juce::jmax (2, getTotalNumInputChannels()), maximumBlockSize);
    dryCopy.clear();

    const auto rampLength = mixRampLengthInSamples (sampleRate);
    // Wet 0 and dry 1 match the cleared running flag below: the module starts as if standing
    // aside, and an enabled reverb fades in from there.
    wetGain.prepare (maximumBlockSize, rampLength, 0.0f);
    dryGain.prepare (maximumBlockSize, rampLength, 1.0f);
    wetPathRunning = false;
    ranSinceReset = false;

    preDelayMaximum = juce::jmax (1, (int) std::ceil (maximumSubbandPreDelaySeconds * sampleRate));
    preDelay.setMaximumDelayInSamples (preDelayMaximum);
    preDelay.prepare ({ sampleRate, (juce::uint32) maximumBlockSize, 1 });
    preDelay.reset();

    // The dry part of the mix is not delayed and the wet part is a tail: the module delays
    // nothing, whatever the STFT's frame length.
    setLatencySamples (0);

    resonatorCache.dirty = true;
}

template <int NumChannels>
auto SubbandReverbProcessor<NumChannels>::readSettings (const SubbandReverbState& s, double rate) noexcept -> Settings
{
    // Each float is replaced by a fallback when not finite before it is limited, since a NaN fails
    // the comparisons in a limiter and would come out unchanged.
    Settings settings;
    settings.enabled = s.enabled.load();

    const auto size = s.size != nullptr ? juce::jlimit (0.0f, 1.0f, dsputils::finiteOr (s.size->load(), 0.5f)) : 0.5f;
    const auto rtMin = std::max (dsputils::finiteOr (s.rt20MinSec.load(), minimumRt20), minimumRt20);
    // Raising the maximum to at least the minimum keeps a reversed pair from turning the size knob
    // around; decay then stays at the minimum.
    const auto rtMax = std::max (dsputils::finiteOr (s.rt20MaxSec.load(), rtMin), rtMin);
    // Size moves linearly between the limits: 0.5 with 0.25 s and 2.3 s gives 0.25 + 0.5 * 2.05 =
    // 1.275 s.
    const auto rt20 = rtMin + size * (rtMax - rtMin);
    settings.rt20 = std::isfinite (rt20) ? std::max (rt20, minimumRt20) : minimumRt20;

    const auto periodMs = dsputils::finiteOr (s.periodMs.load(), 35.0f);
    settings.periodMs = periodMs < 1.0f ? 1.0f : std::min (periodMs, 250.0f);
    settings.spring = juce::jlimit (0.0f, 1.0f, dsputils::finiteOr (s.spring.load(), 0.5f));
    settings.diffusion = juce::jlimit (0.0f, 2.0f, dsputils::finiteOr (s.diffusion.load(), 0.5f));
    settings.count = juce::jlimit (0, Engine::maxResonators, s.count.load());

    const auto nyquistLimit = (float) (0.5 * rate) - 1.0f;
    settings.hpFreq = dsputils::finiteOr (s.eqHpFreqHz.load(), 0.0f);
    settings.hpQ = std::max (dsputils::finiteOr (s.eqHpQ.load(), 0.707f), 0.1f);
    // The upper limit is itself held at 20 Hz or more, so the range stays in order even at a tiny
    // sample rate. At 48 kHz it is 23999 Hz.
    settings.peakFreq = juce::jlimit (20.0f, std::max (20.0f, nyquistLimit), dsputils::finiteOr (s.eqPeakFreqHz.load(), 1000.0f));
    settings.peakQ = std::max (dsputils::finiteOr (s.eqPeakQ.load(), 0.707f), 0.1f);
    settings.peakGainDb = juce::jlimit (-24.0f, 24.0f, dsputils::finiteOr (s.eqPeakGainDB.load(), 0.0f));
    settings.lpFreq = dsputils::finiteOr (s.eqLpFreqHz.load(), 21000.0f);
    settings.lpQ = std::max (dsputils::finiteOr (s.eqLpQ.load(), 0.707f), 0.1f);

    // Decibels to linear gain: +6 dB gives 10^0.3, about 2.0, and the limits of -24 and +24 dB
    // give about 0.063 and 15.8.
    settings.wetGain = std::pow (10.0f, 0.05f * juce::jlimit (-24.0f, 24.0f, dsputils::finiteOr (s.gainDb.load(), 0.0f)));
    // 30 ms at 48 kHz becomes 1440 samples. The value may still be negative or too long here;
    // processChunk() limits it to the delay line.
    settings.predelaySamples = (float) (dsputils::finiteOr (s.predelayMs.load(), 0.0f) * 0.001 * rate);

    settings.wetTarget = juce::jlimit (0.0f, 1.0f, dsputils::finiteOr (s.mix.load(), 0.0f));
    // A skew of 1 gives a linear crossfade; above 1 the dry signal holds up longer. With mix 0.25
    // and skew 1.3, dry is 1 - 0.165 = 0.835 instead of 0.75. The ends stay fixed: mix 0 gives dry
    // 1, and mix 1 gives dry 0.
    settings.dryTarget = 1.0f - std::pow (settings.wetTarget, std::max (dsputils::finiteOr (s.drySkew.load(), 1.0f), 0.01f));

    // Off: the wet path fades out and the dry path back to unity before the module stands aside.
    if (! settings.enabled)
    {
        settings.wetTarget = 0.0f;
        settings.dryTarget = 1.0f;
    }

    return settings;
}

template <int NumChannels>
void SubbandReverbProcessor<NumChannels>::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples == 0 || numChannels == 0 || sampleRate <= 0.0)
        return;

    // Read once for the whole block, so every slice works with the same values even if another
    // thread changes the state meanwhile.
    const auto settings = readSettings (state, sampleRate);

    if (! settings.enabled && ! wetPathRunning)
        return;

    // Set before any audio runs, so that after switching off later blocks keep coming through here
    // until the fade has ended.
    wetPathRunning = true;
    ranSinceReset = true;

    // A host block longer than announced is taken in prepared-size pieces, so nothing grows here.
    dsputils::forEachSlice (numSamples, maximumBlockSize, [&] (int start, int length) {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), numChannels, start, length);
        processChunk (chunk, settings);
    });

    // Tested only when off: an enabled reverb with mix 0 also sits at dry, but must keep feeding
    // its engine so the tail is there when the mix comes up.
    if (! settings.enabled && mixHasSettledAtDry())
        wetPathRunning = false;
}

template <int NumChannels>
bool SubbandReverbProcessor<NumChannels>::mixHasSettledAtDry() const noexcept
{
    // Both ramps must be finished and exactly at 0 and 1, because the next block skips the mix
    // entirely and any remaining difference would be heard as a step.
    return ! wetGain.isSmoothing() && wetGain.getCurrentValue() == 0.0f
        && ! dryGain.isSmoothing() && dryGain.getCurrentValue() == 1.0f;
}

template <int NumChannels>
void SubbandReverbProcessor<NumChannels>::processChunk (juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    updateEqCoefficientsIfChanged (settings);

    // Only an unsupported layout wider than stereo can get here with more channels.
    if (numChannels > dryCopy.getNumChannels())
        dryCopy.setSize (numChannels, maximumBlockSize, false, false, true);

    for (int ch = 0; ch < numChannels; ++ch)
        dryCopy.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    rebuildResonatorsIfChanged (settings);

    auto* wet = wetBuffer.getWritePointer (0);
    // The wet path is fed from channel 0 only. With a stereo buffer, the same wet signal is added
    // to both channels while each keeps its own dry signal.
    juce::FloatVectorOperations::copy (wet, buffer.getReadPointer (0), numSamples);

    // Held one sample below the prepared maximum, so 10079 samples at 48 kHz; negative settings
    // become 0.
    const auto delay = juce::jlimit (0.0f, (float) (preDelayMaximum - 1), settings.predelaySamples);
    preDelay.setDelay (delay);

    for (int i = 0; i < numSamples; ++i)
    {
        // Pushing before popping lets a delay of 0 return the sample just written.
        preDelay.pushSample (0, wet[i]);
        wet[i] = preDelay.popSample (0);
    }

    for (int i = 0; i < numSamples; ++i)
        engine.inPlace (wet + i);

    for (int i = 0; i < numSamples; ++i)
        wet[i] = lowPass.processSample (peak.processSample (highPass.processSample (wet[i])));

    // Gains within 0.001 of unity, less than about 0.01 dB, are treated as unity and the
    // multiplication is skipped.
    if (std::abs (settings.wetGain - 1.0f) > 0.001f)
        juce::FloatVectorOperations::multiply (wet, settings.wetGain, numSamples);

    // Each ramp advances once per chunk, outside the channel loop, so all channels share one gain
    // curve and the ramp does not run faster with more channels.
    wetGain.process (settings.wetTarget, numSamples);
    dryGain.process (settings.dryTarget, numSamples);
    const auto* wetGains = wetGain.getSmoothedBuffer();
    const auto* dryGains = dryGain.getSmoothedBuffer();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch);
        const auto* dry = dryCopy.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
            out[i] = wet[i] * wetGains[i] + dry[i] * dryGains[i];
    }
}

template <int NumChannels>
void SubbandReverbProcessor<NumChannels>::updateEqCoefficientsIfChanged (const Settings& s) noexcept
{
    // The comparisons are exact, and a change in one setting redesigns all three filters. A new
    // sample rate is not compared here; it arrives through the dirty flag.
    auto& c = eqCache;
    if (! c.dirty && s.hpFreq == c.hpFreq && s.hpQ == c.hpQ && s.peakFreq == c.peakFreq && s.peakQ == c.peakQ
        && s.peakGainDb == c.peakGainDb && s.lpFreq == c.lpFreq && s.lpQ == c.lpQ)
        return;

    // Caps both cut-offs 1 Hz below half the sample rate. The default cut-offs of 19 Hz and 21000
    // Hz instead select the identity, and a peak of 0 dB has a gain factor of 1, so the default
    // equaliser is flat.
    const auto nyquistLimit = (float) (0.5 * sampleRate) - 1.0f;

    // Assigning coefficient arrays reuses each filter's storage: nothing allocates here, and the
    // filter states carry on so a moving setting does not click.
    *highPass.coefficients = s.hpFreq < 20.0f
                                 ? identityCoefficients
                                 : ArrayCoefficients::makeHighPass (sampleRate, std::min (s.hpFreq, nyquistLimit), s.hpQ);
    *peak.coefficients = ArrayCoefficients::makePeakFilter (sampleRate, s.peakFreq, s.peakQ,
                                                            std::pow (10.0f, 0.05f * s.peakGainDb));
    *lowPass.coefficients = s.lpFreq > 20000.0f
                                ? identityCoefficients
                                : ArrayCoefficients::makeLowPass (sampleRate, s.lpFreq < 20.0f ? 20.0f : std::min (s.lpFreq, nyquistLimit), s.lpQ);

    // Stores the settings as requested, not the capped cut-offs; otherwise a request above the cap
    // would look changed on every chunk.
    c = { false, s.hpFreq, s.hpQ, s.peakFreq, s.peakQ, s.peakGainDb, s.lpFreq, s.lpQ };
}

template <int NumChannels>
void SubbandReverbProcessor<NumChannels>::rebuildResonatorsIfChanged (const Settings& s) noexcept
{
    // A rebuild covers every active resonator, up to 2000, so it runs only when one of the five
    // controls differs or preparation has set the flag.
    auto& c = resonatorCache;
    if (! c.dirty && s.rt20 == c.rt20 && s.periodMs == c.periodMs && s.spring == c.spring
        && s.diffusion == c.diffusion && s.count == c.count)
        return;

    rebuildResonatorControls (s.rt20, s.periodMs, s.spring, s.diffusion, s.count);
    c = { false, s.rt20, s.periodMs, s.spring, s.diffusion, s.count };
}

template <int NumChannels>
void SubbandReverbProcessor<NumChannels>::rebuildResonatorControls (float rt20, float periodMs, float spring,
                                                                    float diffusion, int count) noexcept
{
    engine.rebuildResonatorControls (rt20, periodMs, spring, diffusion, count);
}

template <int NumChannels>
void SubbandReverbProcessor<NumChannels>::reset()
{
    // Clears audio history only. Coefficients, resonator controls, mix gains and the running flag
    // stay, so the next block needs no rebuild and a fade in progress carries on.
    engine.reset();
    highPass.reset();
    peak.reset();
    lowPass.reset();
    preDelay.reset();
    wetBuffer.clear();
    dryCopy.clear();
    // Tells the two-channel wrapper that there is no old tail, so switching on again does not
    // trigger another reset.
    ranSinceReset = false;
}

template <int NumChannels>
void SubbandReverbProcessor<NumChannels>::resetSmoothers()
{
    // Only the mix targets and the enabled flag are used, and neither depends on the rate, so this
    // also works before preparation has set one.
    const auto settings = readSettings (state, sampleRate);
    wetGain.reset (settings.wetTarget);
    dryGain.reset (settings.dryTarget);

    // Off, the gains now stand at dry unity: nothing is left to fade.
    if (! settings.enabled)
        wetPathRunning = false;
}

// The template bodies live in this source file, so the one permitted instantiation is made here,
// matching the extern declaration in the header.
template class SubbandReverbProcessor<1>;

} // namespace kx
