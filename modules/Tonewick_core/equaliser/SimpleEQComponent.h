#pragma once

#include "KX_dsp_modules/module_panels/ModulePanelBase.h"

#include <array>

namespace kx
{
/** Developer panel of the seven-band equaliser: a frequency, a Q and an "On" toggle per band and a
    gain for the five shelves and peaks, all bound to the module's tree. 1000 x 600. */
class SimpleEQComponent : public ModulePanelBase
{
public:
    explicit SimpleEQComponent (KorvaneProcessorModuleBase& module);

    void resized() override;

    static constexpr int numBands = 7, numGains = 5, numKnobs = 2 * numBands + numGains;

private:
    // Knobs in band order: frequency, then Q, then the gains of bands 1 ... 5.
    std::array<juce::Label, numKnobs> knobLabels;
    std::array<juce::Slider, numKnobs> knobs;
    std::array<juce::Label, numBands> toggleLabels;
    std::array<juce::ToggleButton, numBands> toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleEQComponent)
};
} // namespace kx
