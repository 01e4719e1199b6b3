#pragma once

#include "KX_dsp_modules/equaliser/MultibandEQ.h"
#include "KX_dsp_modules/smoothing/SmoothedParameterBuffer.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/**
    Per-model state of the amplifier: turns the gain knob (0..1) into the three per-sample
    signals of the model chain, and holds the model's voicing equalisers.

      - gainParam: the model's conditioning input, the knob mapped onto paramMin..paramMax,
        ramped over 50 ms and rounded off by a critically damped follower;
      - driveGains: the gain before the model, from a 512-entry table;
      - makeUpGains: the gain after the model, from a second 512-entry table.

    Both gains are looked up at the knob position that the smoothed conditioning value stands
    for, so they move in step with what the model hears.
*/
class AmpModelState
{
public:
    /** One band of a voicing equaliser: a kx::FilterType as int, frequency, gain and Q. */
    struct EqBand
    {
        int type = (int) kx::FilterType::peak;
        float frequency = 1000.0f;
        float gainDb = 0.0f;
        float q = 0.707f;
    };

    using EqBands = std::array<EqBand, 5>;

    /** The gain curves and voicing of one model. */
    struct Params
    {
        float driveMinDB = 0.0f;
        float driveMaxDB = 0.0f;
        float makeUpMinDB = 0.0f;
        float makeUpMaxDB = 0.0f;
        float staticInTrimDB = 0.0f;
        float staticOutTrimDB = 0.0f;
        float paramMin = 0.0f;
        float paramMax = 1.0f;
        float driveMid = 0.5f;
        float makeUpCenterDB = 0.0f;
        float makeUpCenterPos = 0.5f;
        float makeUpLowMid = 0.5f;
        float makeUpHighMid = 0.5f;
        EqBands eqA {};
        bool eqAEnabled = false;
        EqBands eqB {};
        bool eqBEnabled = false;
    };

    static constexpr int tableSize = 512;

    explicit AmpModelState (const Params& params);

    /** Sizes the per-sample buffers for the model rate and largest block, rebuilds the tables
        and voices the equalisers. Allocates: not on the audio thread. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Jumps every smoothed value to `knob` and clears the equalisers' filter states. */
    void reset (float knob) noexcept;

    /** Puts every smoothed value at `knob` at once, leaving the equalisers' filter states as
        they are; nothing happens when the values rest there already. For a model whose input
        is silent: a knob moved meanwhile is in force on its first sound, not ramped in. */
    void settleAt (float knob) noexcept;

    void prepareSmoothers (double sampleRate, int blockSize, double rampSeconds, double settleSeconds);

    /** Advances the smoother by numSamples and fills the per-sample gains. Audio thread. */
    void processSmoothers (float knob, int numSamples) noexcept;

    void buildGainLuts() noexcept;

    /** The skew curve: 0 at u = 0, 1 at u = 1 and 0.5 at u = mid (mid limited to 0.05..0.95). */
    static float shape (float u, float mid) noexcept;

    /** The table value at knob position p (0..1), interpolated linearly. */
    static float lookup (const float* table, float p) noexcept;

    float conditioningForKnob (float knob) const noexcept { return params.paramMin + (params.paramMax - params.paramMin) * knob; }
    const float* getDriveTable() const noexcept { return gainLuts.data(); }
    const float* getMakeUpTable() const noexcept { return gainLuts.data() + tableSize; }

    Params params;
    KorvaneDigital::SmoothedParameterBuffer gainParam;
    std::array<float, 2 * tableSize> gainLuts {};
    std::vector<float> driveGains;
    std::vector<float> makeUpGains;
    std::array<kx::MultibandEQ<5>, 2> eqAFilters;
    std::array<kx::MultibandEQ<5>*, 2> eqAByChannel { &eqAFilters[0], &eqAFilters[1] };
    bool eqABypassed = true;
    std::array<kx::MultibandEQ<5>, 2> eqBFilters;
    std::array<kx::MultibandEQ<5>*, 2> eqBByChannel { &eqBFilters[0], &eqBFilters[1] };
    bool eqBBypassed = true;

private:
    static void voice (kx::MultibandEQ<5>& eq, const juce::dsp::ProcessSpec& spec, const EqBands& bands, bool enabled);

    JUCE_DECLARE_NON_COPYABLE (AmpModelState)
};
