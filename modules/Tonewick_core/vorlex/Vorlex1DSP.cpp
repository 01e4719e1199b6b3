/*
 * Runs one channel of the drive, with the speaker's state fed back into the network at every
 * sample. Both constructors load a network and end in finishLoading(), which picks the fused or
 * the layered step. prepareToPlay() fits the integration step and the low-pass to the host rate,
 * and process() then carries the state through a BlockRun. Only the amount is atomic; preparing,
 * resetting and copying state must not overlap with process().
 */
#include "Tonewick_core/vorlex/Vorlex1DSP.h"

#include "Tonewick_core/vorlex/SpeakerDynamicsSTN.h"
#include "Tonewick_core/vorlex/SpeakerNetworkStep.h"

#include "VorlexModelData.h"

#include <atomic>
#include <cmath>

struct Vorlex1DSP::Impl
{
    // Gives the low-pass valid coefficients, and stateStep its matching 1, even before
    // prepareToPlay() has run.
    Impl() : lowPass (designLowPass (networkSampleRate)) {}

    SpeakerDynamicsSTN network;
    SpeakerNetworkStep fusedStep; // the network's step where the processor has AVX2 and FMA
    bool useFusedStep = false;
    float stateStep = 1.0f;
    float stateValue = 0.0f;
    std::atomic<float> amount { 1.0f };
    LowPassCoefficients lowPass;
    float lowPassState = 0.0f;

    // juce::Result has no public default constructor, so the member starts as a failure until a
    // load replaces it.
    juce::Result loadResult = juce::Result::fail ("the network has not been loaded");
    bool networkLoaded = false;
};

namespace
{
juce::Result loadNetwork (SpeakerDynamicsSTN& network, const char* text, size_t numBytes)
{
    auto result = loadSpeakerDynamicsSTN (text, numBytes, network);

    if (result.failed())
    {
        result = juce::Result::fail ("Vorlex1DSP: the speaker network could not be loaded (" + result.getErrorMessage()
                                     + "); the drive passes its input through");
        juce::Logger::writeToLog (result.getErrorMessage());
    }

    return result;
}

const char* compiledInNetwork (int& numBytes)
{
    return VorlexModelData::getNamedResource (Vorlex1DSP::networkResourceName, numBytes);
}
} // namespace

Vorlex1DSP::Vorlex1DSP() : impl (std::make_unique<Impl>())
{
    int numBytes = 0;
    const auto* text = compiledInNetwork (numBytes);
    // The size arrives as a signed int; a negative one would turn into a huge size_t, so it is
    // raised to 0, which the loader refuses as empty.
    impl->loadResult = loadNetwork (impl->network, text, (size_t) juce::jmax (0, numBytes));
    finishLoading();
}

Vorlex1DSP::Vorlex1DSP (const char* networkText, size_t numBytes) : impl (std::make_unique<Impl>())
{
    impl->loadResult = loadNetwork (impl->network, networkText, numBytes);
    finishLoading();
}

Vorlex1DSP::~Vorlex1DSP() = default;

void Vorlex1DSP::finishLoading()
{
    // Needs loadResult to be set already. The weights are copied only from a network that loaded,
    // and process() relies on networkLoaded to skip the rest.
    impl->networkLoaded = impl->loadResult.wasOk();
    impl->useFusedStep = impl->networkLoaded && SpeakerNetworkStep::isAvailable();
    if (impl->useFusedStep)
        impl->fusedStep.setWeights (impl->network);
    setAmount (0.4f);
}

Vorlex1DSP::LowPassCoefficients Vorlex1DSP::designLowPass (double sampleRate) noexcept
{
    // Bilinear transform of 1 / (s / wc + 1), pre-warped at the cut-off. Since the cut-off is a
    // fixed proportion of the rate, the coefficients come out the same at every rate.
    const auto fs = (float) sampleRate;
    const auto wc = (float) lowPassCutoffRatio * fs * juce::MathConstants<float>::twoPi;
    // Here wc / (2 fs) is 0.42 pi, about 1.32, and k / wc is 1 / tan of that, about 0.257. So b0 =
    // b1 = 0.796 and a1 = 0.591, and the gain at rest is 1.591 / 1.591 = 1: the filter does not
    // shift a steady state.
    const auto k = wc / std::tan (wc / (2.0f * fs));
    const auto a0 = k / wc + 1.0f;
    return { 1.0f / a0, 1.0f / a0, (1.0f - k / wc) / a0 };
}

void Vorlex1DSP::prepareToPlay (double sampleRate)
{
    jassert (sampleRate > 0.0);
    // Written as a negation so that NaN is turned away too; the former step, coefficients and
    // state then stay.
    if (! (sampleRate > 0.0))
        return;

    // At 48 kHz the step is 2, at 192 kHz 0.5: fewer samples per second each move the state
    // further.
    impl->stateStep = (float) (networkSampleRate / sampleRate);
    impl->lowPass = designLowPass (sampleRate);
    reset();
}

void Vorlex1DSP::setAmount (float newAmount) noexcept
{
    // NaN would pass through jlimit, as its comparisons are all false, so it is stopped here.
    if (std::isfinite (newAmount))
        impl->amount.store (juce::jlimit (0.0f, 1.0f, newAmount));
}

float Vorlex1DSP::getAmount() const noexcept { return impl->amount.load(); }

void Vorlex1DSP::reset() noexcept
{
    impl->stateValue = 0.0f;
    impl->lowPassState = 0.0f;
}

void Vorlex1DSP::copyStateFrom (const Vorlex1DSP& other) noexcept
{
    impl->stateValue = other.impl->stateValue;
    impl->lowPassState = other.impl->lowPassState;
}

bool Vorlex1DSP::isNetworkLoaded() const noexcept { return impl->networkLoaded; }
juce::Result Vorlex1DSP::getNetworkLoadResult() const { return impl->loadResult; }
float Vorlex1DSP::getStateStep() const noexcept { return impl->stateStep; }
float Vorlex1DSP::getStateValue() const noexcept { return impl->stateValue; }

/** One block's run of a core: the settings read once, the state in registers, written back
    when the block ends. */
class Vorlex1DSP::BlockRun
{
public:
    explicit BlockRun (Impl& coreToRun) noexcept
        : core (coreToRun), amount (core.amount.load()), step (core.stateStep), lowPass (core.lowPass),
          state (core.stateValue), z (core.lowPassState)
    {
    }

    // Without this write-back the next block would start from the old state and the signal would
    // jump at the block edge.
    ~BlockRun()
    {
        core.stateValue = state;
        core.lowPassState = z;
    }

    // The input order, driven sample then state, must match the network's columns in both
    // branches.
    float tick (float x) noexcept
    {
        float change;
        if (core.useFusedStep)
        {
            change = core.fusedStep.forward (x, state);
        }
        else
        {
            const float inputs[2] { x, state };
            change = core.network.forward (inputs);
        }

        const auto integrated = state + step * change;
        // The state is the filtered value, not the integrated one, so the low-pass sits inside the
        // feedback loop. z must be updated after state, since it uses the new output.
        state = lowPass.b0 * integrated + z;
        z = lowPass.b1 * integrated - lowPass.a1 * state;

        // Amount 0 returns x and 1 returns the state; x = 1 with state 0.5 at amount 0.4 gives
        // 0.8.
        return x + amount * (state - x);
    }

private:
    Impl& core;
    const float amount, step;
    const LowPassCoefficients lowPass;
    float state, z;
};

void Vorlex1DSP::process (float* samples, int count) noexcept
{
    if (count < 1 || samples == nullptr || ! impl->networkLoaded)
        return;

    BlockRun run (*impl);
    for (int i = 0; i < count; ++i)
        samples[i] = run.tick (samples[i]);
}
