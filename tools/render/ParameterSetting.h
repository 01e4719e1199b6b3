#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace RenderTool
{
/** The host parameter that an identifier names. Hosted VST3 parameters carry numeric ids, so the
    identifier is matched against the parameter's id, its name, and its name with blanks written
    as hyphens ("DSP-Quality" finds "DSP Quality"); exact matches win over case-insensitive ones. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& identifier);

/** The normalised value for a value text: the parameter's own display text ("High", "-6.0 dB"),
    a plain number in its units, or the step index of a parameter with steps. Nothing, with a
    message, when the text names no value the parameter can take. */
std::optional<float> resolveParameterValue (const juce::AudioProcessorParameter& parameter, const juce::String& text,
                                            juce::String& error);
} // namespace RenderTool
