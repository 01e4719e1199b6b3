#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"

/** The kit's label, placed by a float rectangle. */
class OpalineLabel : public FloatPrecisionLabel
{
public:
    OpalineLabel (juce::String name, juce::String text, juce::Justification justification);

    /** Named after the text: lower case, then "_label" ("Gate Settings" gives "gate settings_label"). */
    OpalineLabel (juce::String text, juce::Justification justification);
};

/** The sibling line's label; its text colour is JUCE's label text colour. */
class OrbdialLabel : public OpalineLabel
{
public:
    OrbdialLabel (juce::String name, juce::String text, juce::Justification justification)
        : OpalineLabel (std::move (name), std::move (text), justification) {}
};

/** An OpalineLabel with centred text. */
class OpalineCentredLabel : public OpalineLabel
{
public:
    OpalineCentredLabel (juce::String name, juce::String text)
        : OpalineLabel (std::move (name), std::move (text), juce::Justification::centred) {}
};
