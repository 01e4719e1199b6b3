#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The compiled-in SVG (or image) resource with exactly this identifier as a drawable; null when
    the table has no such resource, its data is empty or does not parse. */
std::unique_ptr<juce::Drawable> createDrawableFromResource (const juce::String& resourceIdentifier);
