#pragma once

namespace kx
{
/** What one resonator of the sub-band reverb engine needs per step, derived from its controls
    (taps and gains) and from the engine's bin layout (bins and weights). */
template <typename SampleType>
struct ResonatorPrecomputed
{
    // Delays in hops, written by a rebuild of the controls.
    int outputTap = 0;
    int loopTapA = 1;
    int loopTapB = 1;

    // Gains and the rotation between the two loops, written by a rebuild.
    SampleType inputGain = 0;
    SampleType loopGainA = 0;
    SampleType loopGainB = 0;
    SampleType mixCos = 1;
    SampleType mixSin = 0;

    // The two spectrum bins around the resonator's frequency, written by configure().
    // binLo is -1 below the centre of bin 0, where the mirror image of bin 0 stands in.
    int binLo = 0;
    int binHi = 1;
    bool binHiOutOfRange = false;
    SampleType weightHi = 0;
    SampleType weightLo = 1;
};

} // namespace kx
