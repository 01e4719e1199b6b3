/*
 * Builds the host's parameter list by appending layer upon layer: family, core, this edition, then
 * the panner. The order of the calls is the order the host sees, so a new entry in the middle
 * shifts those after it. The layout is made from the same list, which keeps the two from drifting
 * apart.
 */
#include "parameters/ProductParameters.h"

#include "KX_core/processor/CoreParams.h"
#include "KX_core/processor/KorvaneProcessorBase.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"

namespace TonewickGemel
{
namespace
{
constexpr float gateDefaultThresholdDb = -70.0f;

// The knobs run over 1 to 10 like the hardware's, in hundredths; the vibrato's in thousandths.
juce::NormalisableRange<float> knobRange (float interval) { return { 1.0f, 10.0f, interval, 1.0f }; }
} // namespace

TonewickFamily::ParameterList familyAndCoreParameters()
{
    auto list = TonewickFamily::createFamilyParameters();

    // The entries are owned through unique pointers, so they are moved into the list and not
    // copied.
    for (auto& parameter : KorvaneProcessorBase::createCoreParameters())
        list.push_back (std::move (parameter));

    return list;
}

TonewickFamily::ParameterList createProductParameters()
{
    // Must stay ahead of the list's assembly: the family's threshold parameter takes its default
    // and its visual centre from these globals when it is created.
    KorvaneDigital::Core::Defaults::gateDefaultThreshold = gateDefaultThresholdDb;
    KorvaneDigital::Core::Defaults::gateThresholdVisualCenter = gateDefaultThresholdDb;

    auto list = familyAndCoreParameters();

    TonewickFamily::addAndConnectFloatParameter (list, MAIN_GAIN_ID, knobRange (0.01f), 4.5f);
    list.push_back (std::make_unique<juce::AudioParameterBool> (PEDAL_ID, "Pedal", false));
    list.push_back (std::make_unique<juce::AudioParameterBool> (REVERB_ON_ID, "Reverb Enable", true));
    TonewickFamily::addAndConnectFloatParameter (list, REVERB_LEVEL_ID, knobRange (0.01f), 3.67f);
    TonewickFamily::addAndConnectFloatParameter (list, REVERB_SIZE_ID, knobRange (0.01f), 4.76f);
    list.push_back (std::make_unique<juce::AudioParameterBool> (VIBRATO_ID, "Vibrato Enable", false));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (INTENSITY_ID, "Vibrato Intensity", knobRange (0.001f), 3.3f));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (SPEED_ID, "Vibrato Speed", knobRange (0.001f), 4.65f));
    // Unlike the knobs, this one runs over 0 to 1.
    list.push_back (std::make_unique<juce::AudioParameterFloat> (ROOM_ID, "Room Level",
                                                                 juce::NormalisableRange<float> { 0.0f, 1.0f, 0.001f, 1.0f }, 0.35f));

    for (auto& parameter : kx::PannerProcessor::getParameters())
        list.push_back (std::move (parameter));

    return list;
}

juce::AudioProcessorValueTreeState::ParameterLayout createProductParameterLayout()
{
    auto list = createProductParameters();
    // Move iterators hand ownership to the layout; the local list is left holding null pointers.
    return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
}
} // namespace TonewickGemel
