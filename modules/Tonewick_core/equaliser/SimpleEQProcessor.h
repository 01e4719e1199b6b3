#pragma once

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

namespace kx
{
/**
    Seven-band equaliser module: low cut, low shelf, three peaks, high shelf and high cut, in
    that order. Its settings are properties of its own value tree (26 of them: a frequency, a Q
    and an on flag per band, a gain for the shelves and peaks), applied by its tree listener.

    New coefficients are designed on the thread that writes the tree and handed to the audio
    thread through a try-locked copy of their five values: the audio thread never waits, never
    reads storage being replaced, and picks up a change it missed at the next block.
    The module's bypass switch takes effect at the next block, without a cross-fade.
*/
class SimpleEQProcessor : public KorvaneProcessorModuleBase
{
public:
    static constexpr size_t numBands = 7;

    enum FilterType { highPass = 0, lowShelf = 1, peak = 2, highShelf = 3, lowPass = 4 };

    struct Filter
    {
        juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> duplicator;
        int type = peak;
        float frequency = 1000.0f;
        float q = 0.70710677f; // the filter's Q: the property's value divided by sqrt (2)
        float gain = 1.0f;     // linear
        std::atomic<bool> on { true };
    };

    static const juce::Identifier lowCutFreqId, lowCutQId, lowCutOnId;
    static const juce::Identifier lowShelfFreqId, lowShelfGainId, lowShelfQId, lowShelfOnId;
    static const juce::Identifier lowMidPeakFreqId, lowMidPeakGainId, lowMidPeakQId, lowMidPeakOnId;
    static const juce::Identifier midMidPeakFreqId, midMidPeakGainId, midMidPeakQId, midMidPeakOnId;
    static const juce::Identifier highMidPeakFreqId, highMidPeakGainId, highMidPeakQId, highMidPeakOnId;
    static const juce::Identifier highShelfFreqId, highShelfGainId, highShelfQId, highShelfOnId;
    static const juce::Identifier highCutFreqId, highCutQId, highCutOnId;

    SimpleEQProcessor();
    ~SimpleEQProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;

    /** Its developer panel, SimpleEQComponent. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    /** Designs one band from its settings and the stored rate (allocates: off the audio thread). */
    void calculateCoefficients (size_t band);

    /** Sets a shelf's or peak's gain in dB; -100 dB and below is a linear gain of 0. */
    void setGainDB (size_t band, float dB);

    const Filter& getBand (size_t band) const noexcept { return filters[band]; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    struct PendingDesign
    {
        std::array<float, 5> coefficients {};
        juce::SpinLock lock;
        std::atomic<bool> waiting { false };
    };

    void applyPendingDesigns() noexcept;

    double sampleRate = 44100.0;
    std::array<Filter, numBands> filters;
    std::array<PendingDesign, numBands> pendingDesigns;
    int preparedChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleEQProcessor)
};
} // namespace kx
