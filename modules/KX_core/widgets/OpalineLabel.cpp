/*
 * Builds the kit's label with or without an explicit component name; both constructors replace the
 * left justification set by the base class.
 */
#include "KX_core/widgets/OpalineLabel.h"

OpalineLabel::OpalineLabel (juce::String name, juce::String text, juce::Justification justification)
    : FloatPrecisionLabel (name, text)
{
    setJustificationType (justification);
}

OpalineLabel::OpalineLabel (juce::String text, juce::Justification justification)
    : FloatPrecisionLabel (text.toLowerCase() + "_label", text)
{
    setJustificationType (justification);
}
