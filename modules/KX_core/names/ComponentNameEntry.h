#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The accessibility texts of one component: its component name, its description and its help
    text (screen readers and tooltips). The title property is left alone. */
struct ComponentNameEntry
{
    juce::String name;
    juce::String description;
    juce::String helpText;

    void applyTo (juce::Component& component) const
    {
        component.setName (name);
        component.setDescription (description);
        component.setHelpText (helpText);
    }
};
