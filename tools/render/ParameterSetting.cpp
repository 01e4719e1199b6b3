#include "ParameterSetting.h"

namespace RenderTool
{
namespace
{
juce::String idOf (const juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->getParameterID();

    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return {};
}

/** An identifier as JUCE's VST3 wrapper publishes it to hosts: a hash of the text with the top
    bit cleared, so a hosted parameter can be found by the identifier the plug-in gave it. */
juce::String hostedIdOf (const juce::String& identifier)
{
    return juce::String ((juce::uint32) identifier.hashCode() & 0x7fffffffu);
}

bool isNumber (const juce::String& text)
{
    const auto t = text.trim();
    return t.isNotEmpty() && t.containsOnly ("0123456789.-+eE") && t.containsAnyOf ("0123456789");
}

bool isWholeNumber (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 9 && text.containsOnly ("0123456789");
}

/** A display text without the marks around its value: the pan's ">C<" is "C", its "50>" is "50". */
juce::String withoutMarks (const juce::String& text)
{
    return text.removeCharacters ("<>[](){}|").trim();
}

bool isStepped (const juce::AudioProcessorParameter& parameter)
{
    const auto steps = parameter.getNumSteps();
    return steps >= 2 && steps < 0x10000;
}
} // namespace

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& identifier)
{
    const auto target = identifier.trim();
    const auto& parameters = processor.getParameters();

    const auto matches = [&] (const juce::AudioProcessorParameter& p, bool ignoreCase) {
        const auto name = p.getName (1024);
        const juce::String candidates[] = { idOf (p), name, name.replaceCharacter (' ', '-') };

        for (const auto& candidate : candidates)
            if (candidate.isNotEmpty() && (ignoreCase ? candidate.equalsIgnoreCase (target) : candidate == target))
                return true;

        return false;
    };

    // An identifier names one parameter; a display name may also be the host's own bypass
    // ("Bypass" is the power switch's identifier, and the name of the wrapper's bypass).
    if (target.isNotEmpty())
        for (auto* p : parameters)
            if (dynamic_cast<const juce::HostedAudioProcessorParameter*> (p) != nullptr && idOf (*p) == hostedIdOf (target))
                return p;

    for (const auto ignoreCase : { false, true })
        for (auto* p : parameters)
            if (matches (*p, ignoreCase))
                return p;

    return nullptr;
}

std::optional<float> resolveParameterValue (const juce::AudioProcessorParameter& parameter, const juce::String& text,
                                            juce::String& error)
{
    const auto value = text.trim();
    const auto name = parameter.getName (1024);

    if (value.isEmpty())
    {
        error = "No value given for \"" + name + "\"";
        return std::nullopt;
    }

    if (isStepped (parameter) && isWholeNumber (value))
    {
        const auto index = value.getIntValue();
        const auto steps = parameter.getNumSteps();

        if (index < steps)
            return (float) index / (float) (steps - 1);
    }

    const auto normalised = parameter.getValueForText (value);

    if (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f)
    {
        const auto shown = parameter.getText (normalised, 1024).trim();

        // The parameter clamps or guesses on text it does not know: accept only what reads back,
        // with or without the marks it shows around a value.
        if (shown.equalsIgnoreCase (value) || (withoutMarks (value).isNotEmpty() && withoutMarks (shown).equalsIgnoreCase (withoutMarks (value))))
            return normalised;

        if (isNumber (value))
        {
            const auto asShown = shown.initialSectionContainingOnly ("0123456789.-+eE");
            const auto wanted = value.getDoubleValue();
            const auto tolerance = 0.5 * std::pow (10.0, -juce::jmax (0, asShown.fromFirstOccurrenceOf (".", false, false).length()));

            // Relative to the value shown, which is in range: a huge or infinite request never matches.
            if (std::isfinite (wanted) && isNumber (asShown)
                && std::abs (asShown.getDoubleValue() - wanted) <= tolerance + 1.0e-9 * std::abs (asShown.getDoubleValue()))
                return normalised;
        }
    }

    juce::StringArray accepted;

    if (isStepped (parameter) && parameter.getNumSteps() <= 16)
    {
        for (int i = 0; i < parameter.getNumSteps(); ++i)
            accepted.add ("\"" + parameter.getText ((float) i / (float) (parameter.getNumSteps() - 1), 1024) + "\"");
    }
    else
    {
        // The ends and the default as the plug-in writes them: the pan's centre, ">C<", is
        // found nowhere else.
        const auto defaultText = parameter.getText (parameter.getDefaultValue(), 1024).trim();
        const auto plainDefault = withoutMarks (defaultText);

        accepted.add ("a value from \"" + parameter.getText (0.0f, 1024) + "\" to \"" + parameter.getText (1.0f, 1024)
                      + "\" as the plug-in shows it (the default is \"" + defaultText + "\""
                      + (plainDefault != defaultText && plainDefault.isNotEmpty() ? ", which may also be written \"" + plainDefault + "\"" : juce::String())
                      + ")");
    }

    error = "Bad value \"" + value + "\" for \"" + name + "\": expected " + accepted.joinIntoString (", ");
    return std::nullopt;
}
} // namespace RenderTool
