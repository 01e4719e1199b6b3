#pragma once

#include "KX_dsp_modules/od_pedal/DcBlocker.h"
#include "neural_net/layers/DenseT.h"
#include "neural_net/layers/LSTMLayerT.h"
#include "neural_net/model/ModelT.h"

#include <juce_core/juce_core.h>

namespace kx
{
/**
    One channel of the overdrive pedal: a recurrent network (one LSTM layer of numUnits cells
    and a dense output) followed by a 1 Hz DC blocker.

    The LSTM feeds back the state of `delay` steps earlier (prepare()), which keeps the
    network's memory in time when it runs at a whole multiple of its training rate.

    loadFromJson(), prepare() and warmUp() allocate and belong to preparation;
    processSample() allocates nothing and never throws.
*/
template <int numUnits>
class OdPedalModel
{
public:
    using Network = neural::ModelT<float, 1, 1,
                                   neural::LSTMLayerT<float, 1, numUnits, neural::SampleRateCorrection::integerDelay>,
                                   neural::DenseT<float, numUnits, 1>>;

    /** Seed of the warm-up noise: the same model always settles to the same state. */
    static constexpr juce::int64 warmUpSeed = 232707100;

    /** Reads a model file (a PyTorch state dict of "rec" and "lin", at the top level or under
        "state_dict"). On failure the model is no longer `loaded` and the result carries the
        reason; the data is only read, never copied or kept. */
    juce::Result loadFromJson (const char* data, int size);

    /** Sets the recurrent delay (at least 1) and the DC blocker's rate; clears all state. */
    void prepare (int delay, double rate);

    /** Settles the network from a cleared state: 0.3 s of very quiet noise, then silence until
        the DC-blocked output averages below 1e-4 over 512 samples (at most 2 s). Nothing when
        no model is loaded. */
    void warmUp();

    /** The network's output for one input sample, DC-blocked. */
    float processSample (float input) noexcept
    {
        return dcBlocker.processSample (model.forward (&input));
    }

    int getDelay() const noexcept { return model.template get<0>().getDelay(); }

    Network model;
    DcBlocker dcBlocker;
    bool loaded = false;
    double sampleRate = 0.0; // the rate the network runs at
};

extern template class OdPedalModel<12>;
} // namespace kx
