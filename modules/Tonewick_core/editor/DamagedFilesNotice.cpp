#include "Tonewick_core/editor/DamagedFilesNotice.h"

DamagedFilesNotice::DamagedFilesNotice()
{
    setOpaque (true);
    setTitle ("The plug-in's files are damaged");

    headline.setText ("The plug-in's files are damaged", juce::dontSendNotification);
    request.setText ("Please reinstall Tonewick - Gemel. The sound and the host's controls keep working meanwhile.",
                     juce::dontSendNotification);

    for (auto* label : { &headline, &request, &details })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    details.setColour (juce::Label::textColourId, juce::Colour (0xffb8b8b8));
}

void DamagedFilesNotice::setDetails (const juce::String& text)
{
    details.setText (text, juce::dontSendNotification);
}

void DamagedFilesNotice::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c1e));

    const auto h = (float) getHeight();
    g.setColour (juce::Colour (0xffe0a030));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.3f * h - 6.0f, (float) getWidth(), 3.0f).reduced (0.2f * (float) getWidth(), 0.0f));
}

void DamagedFilesNotice::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto margin = 0.08f * w;

    headline.setFont (juce::Font (0.06f * h, juce::Font::bold));
    request.setFont (juce::Font (0.034f * h));
    details.setFont (juce::Font (0.026f * h));

    headline.setBounds (juce::Rectangle<float> (margin, 0.32f * h, w - 2.0f * margin, 0.1f * h).toNearestInt());
    request.setBounds (juce::Rectangle<float> (margin, 0.44f * h, w - 2.0f * margin, 0.1f * h).toNearestInt());
    details.setBounds (juce::Rectangle<float> (margin, 0.56f * h, w - 2.0f * margin, 0.12f * h).toNearestInt());
}
