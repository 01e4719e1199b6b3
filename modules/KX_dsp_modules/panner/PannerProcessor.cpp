#include "KX_dsp_modules/panner/PannerProcessor.h"

#include "KX_dsp_modules/module_panels/PannerComponent.h"

#include <cmath>

namespace kx
{
namespace
{
constexpr float panStart = -100.0f;
constexpr float panEnd = 100.0f;

// The normalised value runs from full right (0) to full left (1).
float positionFromNormalised (float start, float end, float normalised) { return end + (start - end) * normalised; }
float normalisedFromPosition (float start, float end, float position) { return (position - end) / (start - end); }

const float outputTrim = std::pow (10.0f, -0.15f); // -3 dB, so the centre sums to the input's power
} // namespace

const juce::ParameterID PannerProcessor::PAN_ID { "pan", 1 };

juce::String PannerProcessor::panToText (float position)
{
    if (position < 0.0f)
        return "<" + juce::String (std::abs (position));
    if (position > 0.0f)
        return juce::String (std::abs (position)) + ">";
    return ">C<";
}

float PannerProcessor::textToPan (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto magnitude = std::abs (trimmed.removeCharacters ("<>").getFloatValue());

    auto position = trimmed.getFloatValue(); // a plain number; ">C<" reads as 0
    if (trimmed.startsWithChar ('<') && ! trimmed.endsWithChar ('<'))
        position = -magnitude;
    else if (trimmed.endsWithChar ('>') && ! trimmed.startsWithChar ('>'))
        position = magnitude;

    return juce::jlimit (panStart, panEnd, position);
}

std::vector<std::unique_ptr<juce::RangedAudioParameter>> PannerProcessor::getParameters()
{
    juce::NormalisableRange<float> range (panStart, panEnd, positionFromNormalised, normalisedFromPosition);
    range.interval = 1.0f; // whole positions, as the texts write them

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    parameters.push_back (std::make_unique<juce::AudioParameterFloat> (
        PAN_ID, "Pan", range, 0.0f,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float value, int) { return panToText (value); })
            .withValueFromStringFunction ([] (const juce::String& text) { return textToPan (text); })));
    return parameters;
}

PannerProcessor::PannerProcessor (juce::AudioParameterFloat& pan)
    : KorvaneProcessorModuleBase ("Panner", 0,
                                  BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                   .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      panParameter (pan)
{
    panner.setRule (juce::dsp::PannerRule::squareRoot3dB);
    panParameter.addListener (this);
    reset();
    applyTargetPan();
}

PannerProcessor::~PannerProcessor()
{
    panParameter.removeListener (this);
}

void PannerProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    KorvaneProcessorModuleBase::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);

    applyTargetPan();
    panner.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), 2 });
}

void PannerProcessor::releaseResources()
{
    reset();
}

void PannerProcessor::reset()
{
    // Reading the parameter is enough: it already holds its value, so writing it back (as a
    // host-notifying set would) only makes hosts record automation and mark the project changed.
    targetPan.store (juce::jlimit (-1.0f, 1.0f, panParameter.get() / panEnd));
}

juce::AudioProcessorEditor* PannerProcessor::createEditor()
{
    return new PannerComponent (*this, panParameter);
}

bool PannerProcessor::hasEditor() const
{
    return true;
}

void PannerProcessor::resetSmoothers()
{
    applyTargetPan();
    panner.reset();
}

void PannerProcessor::parameterValueChanged (int parameterIndex, float newNormalisedValue)
{
    if (parameterIndex != panParameter.getParameterIndex())
        return;

    const auto position = panParameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newNormalisedValue));
    targetPan.store (juce::jlimit (-1.0f, 1.0f, position / panEnd));
}

void PannerProcessor::applyTargetPan() noexcept
{
    const auto pan = targetPan.load();
    if (pan != appliedPan)
    {
        panner.setPan (pan);
        appliedPan = pan;
    }
}

void PannerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (bypassParameter != nullptr && bypassParameter->get())
    {
        // Wired mono in, stereo out, the right channel has no input: the graph hands it over
        // uncleared (another node's old samples), so passing the block unchanged would play those
        // and could feed them back round the chain.
        for (int channel = getTotalNumInputChannels(); channel < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
            buffer.clear (channel, 0, buffer.getNumSamples());
        return;
    }

    // Panning needs a pair of channels; with fewer there is nothing to place.
    if (buffer.getNumChannels() < 2 || buffer.getNumSamples() < 1)
        return;

    applyTargetPan();

    buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    buffer.applyGain (outputTrim);

    auto stereo = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, 2);
    panner.process (juce::dsp::ProcessContextReplacing<float> (stereo));
}
} // namespace kx
