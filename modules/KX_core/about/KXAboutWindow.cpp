/*
 * Fills, lays out and serves the about window. The constructor sets the label texts once, while
 * placeComponents derives each position and font height from the current bounds. A click on the
 * link runs gotoSite, which passes the composed address to the launcher.
 */
#include "KX_core/about/KXAboutWindow.h"

KXLinkButton::KXLinkButton (juce::String textToShow)
    : text (std::move (textToShow))
{
    // Reads the member, because the constructor's parameter has already been moved from.
    setButtonText (text);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void KXLinkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool active = highlighted || down;
    g.setColour (active ? juce::Colour (230, 230, 230) : juce::Colour (200, 200, 200));
    g.setFont ((*fonts)[active ? 4 : 5].withHeight (0.6f * localFloatBounds.getHeight()));
    g.drawFittedText (text, localFloatBounds.toNearestInt(), juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
KXAboutWindow::KXAboutWindow (juce::String address)
    : makerAddress (std::move (address)),
      linkButton (makerAddress.fromFirstOccurrenceOf ("://", false, false))
{
    (*componentNames)[KXComponentNames::productsLink].applyTo (linkButton);
    quitButtonOffset = 7.0f;
    quitButtonOverhang = 0.62f;
    setLabelTexts();

    for (auto* c : std::initializer_list<juce::Component*> { &productLabel, &versionLabel, &makerLabel, &trademarkLabel, &linkButton })
        addAndMakeVisible (c);
}

juce::String KXAboutWindow::shortProcessorName (const juce::String& cpuModel)
{
    auto name = cpuModel.trim();

    if (name.containsChar (' '))
        name = name.upToFirstOccurrenceOf (" ", false, true);

    // The cut at the space leaves "Intel(R)", which becomes "Intel" here; a name without a bracket
    // is returned whole.
    return name.upToFirstOccurrenceOf ("(", false, true);
}

juce::String KXAboutWindow::makeVersionText (const juce::String& cpuModel, const juce::String& systemName)
{
    return versionNumber + " (" + shortProcessorName (cpuModel) + " x64), " + systemName;
}

juce::String KXAboutWindow::getCpuModel()
{
    auto model = juce::SystemStats::getCpuModel();

   #if JUCE_LINUX
    // Falls back to the first "model name" line and takes what follows its colon; without such a
    // line the model stays empty.
    if (model.isEmpty())
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/cpuinfo").loadFileAsString());

        for (auto& line : lines)
            if (line.startsWith ("model name"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
    }
   #endif

    return model;
}

void KXAboutWindow::setLabelTexts()
{
    versionLabel.setText (makeVersionText (getCpuModel(), juce::SystemStats::getOperatingSystemName()), juce::dontSendNotification);
    // __DATE__ ends in the four-digit year, so the year shown is that of this file's compilation.
    makerLabel.setText (juce::String (juce::CharPointer_UTF8 ("Copyright \xc2\xa9 ")) + makerName + " "
                            + juce::String (__DATE__).getLastCharacters (4),
                        juce::dontSendNotification);
    linkButton.onClick = [this] { gotoSite(); };
}

void KXAboutWindow::placeComponents()
{
    // The quit button's top inset is taken off the top and the right, and cx is the middle of the
    // width that remains.
    const auto b = localFloatBounds;
    const float s = quitButtonInset.top;
    const float x = b.getX(), top = b.getY() + s, cw = b.getWidth() - s, ch = b.getHeight() - s, cx = x + 0.5f * cw;
    const auto& f = *kxFonts;

    const float f1 = 0.072f * ch;
    productLabel.setFont (f[1].withHeight (f1));
    // The box is 2.4 font heights tall, centred at 39% of the height: with ch = 500 the font is
    // 36, and the box runs from 151.8 to 238.2 below top.
    productLabel.setBoundsFloat (x, top + 0.39f * ch - 1.2f * f1, cw, 2.4f * f1);

    const float f2 = 0.049f * ch;
    versionLabel.setFont (f[2].withHeight (f2));
    versionLabel.setBoundsFloat (x, top + 0.6f * ch - 0.5f * f2, cw, f2);

    const float f3 = 0.048f * ch;
    makerLabel.setFont (f[0].withHeight (f3));
    makerLabel.setBoundsFloat (x, top + 0.67f * ch - 0.5f * f3, cw, f3);

    const float A = 0.05f * ch;
    // The link scales by its height: with ch = 500 it is 25 high and 175 wide, and paintButton
    // then draws its text at 15.
    linkButton.setBoundsFloat (cx - 3.5f * A, top + 0.74f * ch - 0.5f * A, 7.0f * A, A);

    const float f4 = 0.024f * ch;
    trademarkLabel.setFont (f[3].withHeight (f4));
    // Placed from the bottom edge up, leaving 1 + 0.6 f4 beneath the line.
    trademarkLabel.setBoundsFloat (cx - 0.4f * cw, top + ch - 1.0f - 1.6f * f4, 0.8f * cw, f4);
}

void KXAboutWindow::gotoSite()
{
    const auto url = getSiteUrl();

    launcher.openWebAddress (url);
}
