/*
 * Fills an opaque panel with three centred labels: a headline, a request to reinstall and the
 * details. The constructor picks the wording for a plug-in or an application, setDetails()
 * supplies the last text, and resized() stacks the labels downwards. paint() takes the position of
 * its rule from the headline, so it relies on resized() having run.
 */
#include "Tonewick_core/editor/DamagedFilesNotice.h"

DamagedFilesNotice::DamagedFilesNotice (Where where)
{
    const auto standalone = where == Where::standalone;
    const juce::String title = standalone ? "The application's files are damaged" : "The plug-in's files are damaged";
    setOpaque (true);
    setTitle (title);

    headline.setText (title, juce::dontSendNotification);
    request.setText (standalone ? "Please reinstall Tonewick - Gemel. The sound and the Options menu keep working meanwhile."
                                : "Please reinstall Tonewick - Gemel. The sound and the host's controls keep working meanwhile.",
                     juce::dontSendNotification);

    for (auto* label : { &headline, &request, &details })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        // Clicks pass through the labels to this component, which covers what lies below.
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

    // An amber rule just above the headline.
    const auto w = (float) getWidth();
    g.setColour (juce::Colour (0xffe0a030));
    // The rule is 40 % of the width, centred, and at least 2 pixels thick so that it stays visible
    // at small sizes.
    g.fillRect (juce::Rectangle<float> (0.3f * w, (float) headline.getY() - 0.02f * w, 0.4f * w, juce::jmax (2.0f, 0.003f * w)));
}

void DamagedFilesNotice::resized()
{
    // Sized by the width, which the editor's aspect ratio ties to the height: at the smallest
    // editor the request still fits on two lines.
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto margin = 0.08f * w, textWidth = w - 2.0f * margin;
    const auto headlineSize = 0.045f * w, requestSize = 0.022f * w, detailsSize = 0.017f * w;

    headline.setFont (juce::Font (headlineSize, juce::Font::bold));
    request.setFont (juce::Font (requestSize));
    details.setFont (juce::Font (detailsSize));

    // y runs down the page: each label's height plus a gap of 0.02 w is added before the next is
    // placed. The height factors 1.6, 2.6 and 3.4 leave room for one, two and three lines.
    auto y = 0.36f * h;
    headline.setBounds (juce::Rectangle<float> (margin, y, textWidth, 1.6f * headlineSize).toNearestInt());
    y += 1.6f * headlineSize + 0.02f * w;
    request.setBounds (juce::Rectangle<float> (margin, y, textWidth, 2.6f * requestSize).toNearestInt());
    y += 2.6f * requestSize + 0.02f * w;
    details.setBounds (juce::Rectangle<float> (margin, y, textWidth, 3.4f * detailsSize).toNearestInt());
}
