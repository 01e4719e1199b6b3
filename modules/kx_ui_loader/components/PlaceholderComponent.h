#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KorvaneDigital::UILoading
{
/** Marks a place in a skin ("PLACEHOLDER") that its owner fills: light grey with the name. */
class PlaceholderComponent : public juce::Component
{
public:
    explicit PlaceholderComponent (const juce::String& name) : juce::Component (name) { setOpaque (false); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::lightgrey.withAlpha (0.2f));
        g.fillRect (getLocalBounds());
        g.setColour (juce::Colours::black);
        g.drawFittedText (getName(), getLocalBounds(), juce::Justification::centred, 1);
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderComponent)
};
} // namespace KorvaneDigital::UILoading
