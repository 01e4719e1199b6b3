#pragma once

#include "KX_dsp_modules/module_panels/ModulePanelBase.h"
#include "KX_dsp_modules/module_panels/PanelModuleIdentifiers.h"

#include <array>
#include <memory>

namespace kx
{
/** Developer panel of the stereo doubler: 17 knobs, 8 toggles and the window box on the module's
    tree, and the "Amount" and "Depth" knobs on two host parameters. 700 x 810. */
class DoublerComponent : public ModulePanelBase
{
public:
    DoublerComponent (KorvaneProcessorModuleBase& module, juce::AudioParameterFloat& amount,
                      juce::AudioParameterFloat& depth);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Knobs in the order of the tree table, then "Amount" and "Depth". */
    enum Knob
    {
        pitchLeft, pitchRight, pitchMax, delayRampTime, delayLeft, delayRight, panLeft, panRight, wetTrim,
        wetGain, dryGain, modDepth, modStart, modMax, modMaxDelay, modLfoFreq, allpassFreq, amount, depth,
        numKnobs
    };

    enum Toggle { muteL, muteL05, muteR, muteR05, bypassPitchers, bypassModulators, bypassAllpass, polarity, numToggles };

    static constexpr int numTreeKnobs = amount;

    /** The three frames painted behind the groups, from the current layout. */
    juce::Rectangle<int> getPitchFrame() const;
    juce::Rectangle<int> getModulationFrame() const;
    juce::Rectangle<int> getAllpassFrame() const;

private:
    std::array<juce::Label, numKnobs> knobLabels;
    std::array<juce::Slider, numKnobs> knobs;
    std::array<juce::Label, numToggles> toggleLabels;
    std::array<juce::ToggleButton, numToggles> toggles;
    juce::Label windowLabel;
    juce::ComboBox windowBox;
    std::unique_ptr<juce::SliderParameterAttachment> amountAttachment, depthAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoublerComponent)
};
} // namespace kx
