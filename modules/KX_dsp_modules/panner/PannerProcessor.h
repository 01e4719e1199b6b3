#pragma once

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"
#include "KX_dsp_modules/smoothing/SmootherResettable.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

namespace kx
{
/**
    Turns the mono guitar into a stereo signal and places it between the outputs with the
    square-root (constant-power) rule; inserted before the output only when a mono input feeds a
    stereo output.

    The "pan" parameter belongs to the product's parameter tree (built from getParameters()); the
    module listens to it. A new position may arrive on any thread: it is stored in an atomic and
    handed to the panner at the next block, so the panner's gain ramps are touched by the audio
    thread only.
*/
class PannerProcessor : public KorvaneProcessorModuleBase,
                        public juce::AudioProcessorParameter::Listener,
                        public SmootherResettable
{
public:
    static const juce::ParameterID PAN_ID;

    /** The module's host parameter, "pan": -100 (left) to 100 (right), default 0. The
        normalised value runs the other way: 0 is full right, 1 full left. */
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> getParameters();

    /** The text of a pan position: "<50" left of centre, "12.5>" right of it, ">C<" at it. */
    static juce::String panToText (float position);

    /** The pan position a text names, as a host's text entry sends it: panToText()'s own texts
        ("<50", "12.5>", ">C<") and plain signed numbers, limited to -100..100. */
    static float textToPan (const juce::String& text);

    explicit PannerProcessor (juce::AudioParameterFloat& pan);
    ~PannerProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** Follows the parameter's present value again. The host is not told of any change: the
        parameter keeps its value, so there is nothing to automate or mark as modified. */
    void reset() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    void resetSmoothers() override;

    void parameterValueChanged (int parameterIndex, float newNormalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    /** The position the panner moves to, -1 (left) to 1 (right). */
    float getTargetPan() const noexcept { return targetPan.load(); }

private:
    void applyTargetPan() noexcept;

    juce::AudioParameterFloat& panParameter;
    juce::dsp::Panner<float> panner;

    std::atomic<float> targetPan { 0.0f };
    float appliedPan = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PannerProcessor)
};
} // namespace kx
