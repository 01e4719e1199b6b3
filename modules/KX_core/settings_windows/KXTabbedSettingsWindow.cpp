/*
 * Draws and lays out a settings window with two radio tabs on the left and one of two pages beside
 * them. The window owns the settings page and hands it by reference to the tabs component, which
 * owns the audio device page and only toggles which of the two is visible. The device page has no
 * selector until setup gives it a device manager. Positions are shares of the current bounds,
 * recomputed on each layout, and heightOverWidthFor repeats those shares, so they must change
 * together.
 */
#include "KX_core/settings_windows/KXTabbedSettingsWindow.h"

// Fills the background, then leaves the caption to the subclass through paintText. Hover and press
// are ignored, so only the toggle state changes the look.
void KXSettingsTabButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (getToggleState() ? juce::Colour (52, 52, 52) : juce::Colours::black);
    g.fillRect (localFloatBounds);
    paintText (g);
}

// The text box is as high as the font, 0.28 of the tab, and centred on centreY. In a tab 100 high,
// lines at 35 and 65 cover 21 to 49 and 51 to 79, so two lines just fit without touching.
void KXSettingsTabButton::paintLine (juce::Graphics& g, const juce::String& text, float centreY)
{
    const auto b = localFloatBounds;
    const float f = 0.28f * b.getHeight();
    g.setColour (juce::Colour (200, 200, 200));
    g.setFont ((*fonts)[2].withHeight (f));
    g.drawText (text, (int) b.getX(), (int) (centreY - 0.5f * f), (int) b.getWidth(), (int) f, juce::Justification::centred, true);
}

void KXInOutTabButton::paintText (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    paintLine (g, "Input", b.getY() + 0.35f * b.getHeight());
    paintLine (g, "Output", b.getY() + 0.65f * b.getHeight());
}

void KXPreferencesTabButton::paintText (juce::Graphics& g)
{
    paintLine (g, "Settings", localFloatBounds.getCentreY());
}

//==============================================================================
KXMuteToggleButton::KXMuteToggleButton()
{
    setClickingTogglesState (true);
}

void KXMuteToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    g.setColour (down ? juce::Colour (100, 100, 100) : (highlighted ? juce::Colour (80, 80, 80) : juce::Colour (65, 65, 65)));
    g.fillRoundedRectangle (b, 0.15f * b.getHeight());
    g.setColour (juce::Colour (204, 204, 204));
    g.setFont ((*fonts)[1].withHeight (0.55f * b.getHeight()));
    g.drawText (getToggleState() ? "Mute on" : "Mute off", b, juce::Justification::centred, true);
}

//==============================================================================
KXStandaloneInOutSettingsComponent::KXStandaloneInOutSettingsComponent()
{
    setLookAndFeel (&lookAndFeel);
    (*componentNames)[KXComponentNames::mute].applyTo (muteToggle);
    addAndMakeVisible (muteToggle);
    addAndMakeVisible (caption);
}

KXStandaloneInOutSettingsComponent::~KXStandaloneInOutSettingsComponent()
{
    // The look-and-feel is a member and dies before the Component base, which must not be left
    // pointing at it.
    setLookAndFeel (nullptr);
}

void KXStandaloneInOutSettingsComponent::setup (juce::AudioDeviceManager& deviceManager, int numInputChannels, int numOutputChannels,
                                                juce::Value& muteInput)
{
    // The old selector is detached first because make_unique builds the new one before the
    // assignment destroys the old.
    if (deviceSelector != nullptr)
        removeChildComponent (deviceSelector.get());

    deviceSelector = std::make_unique<KXDeviceSelector> (deviceManager, 0, numInputChannels, 0, numOutputChannels, false, false, false, false);
    addAndMakeVisible (*deviceSelector);
    // From here the switch and muteInput share one value: the switch takes over its current state,
    // and a change on either side shows on the other.
    muteToggle.getToggleStateValue().referTo (muteInput);

    // Once the page has its size, no further resize need follow, so the new selector is laid out
    // here. With empty bounds, the later resize does it.
    if (! localFloatBounds.isEmpty())
        resized();
}

void KXStandaloneInOutSettingsComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (39, 40, 43));
    g.fillRect (localFloatBounds);
}

void KXStandaloneInOutSettingsComponent::resized()
{
    const auto r = localFloatBounds;
    const float x = r.getX(), y = r.getY(), W = r.getWidth(), H = r.getHeight();
    // With W = 1000 and H = 800, p is 30, q 24 and b 51. The switch spans y + 24 to y + 75, and
    // the selector starts at y + 99 and is 677 high, leaving q free at the bottom.
    const float p = 0.03f * W, q = 0.03f * H, b = 1.7f * p, c = y + q + 0.5f * b;

    muteToggle.setBoundsFloat (x + 0.32f * W, c - 0.5f * b, 3.4f * b, b);
    caption.setBoundsFloat (x + 0.015f * W, c - 0.5f * p, 0.29f * W, p);
    caption.setFont ((*fonts)[2].withHeight (p));
    caption.setColour (juce::Label::textColourId, (*colours)[12]);

    if (deviceSelector != nullptr)
    {
        deviceSelector->setRowMetrics ({ 1.5f * p, p, 0.29f * W, 0.32f * W, x + 0.015f * W, q });
        deviceSelector->setBoundsFloat (x, y + b + 2.0f * q, W, H - b - 3.0f * q);
    }
}

//==============================================================================
KXTabbedSettingsComponent::KXTabbedSettingsComponent (KXSettingsComponent& page)
    : settingsPage (page)
{
    // The casts give both tabs one pointer type, which the braced list needs.
    for (auto* tab : { (KXSettingsTabButton*) &inOutTab, (KXSettingsTabButton*) &settingsTab })
    {
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (tabRadioGroup);
        tab->onClick = [this] { showChosenPage(); };
        addAndMakeVisible (tab);
    }

    // No notification is sent, so showChosenPage does not run here. The two calls below must
    // therefore match this tab: device page visible, settings page hidden.
    inOutTab.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (inOutPage);
    addChildComponent (settingsPage);
}

void KXTabbedSettingsComponent::showChosenPage()
{
    // One tab's state is enough, since the radio group turns the other off.
    const bool settingsChosen = settingsTab.getToggleState();
    settingsPage.setVisible (settingsChosen);
    inOutPage.setVisible (! settingsChosen);
}

void KXTabbedSettingsComponent::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const float t = frameThickness;
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (b.getX() + 0.5f * t, b.getY() + 0.5f * t, b.getWidth() - t, b.getHeight() - t, cornerRadius);
}

// Painted over the children so the stroke hides their square corners. At h = 800 the frame is 2
// thick with radius 4, covering 3 to 5 from the arc's centre at (5, 5); a child's corner at (2, 2)
// is about 4.2 away, under the stroke.
void KXTabbedSettingsComponent::paintOverChildren (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const float t = frameThickness;
    g.setColour (juce::Colour (39, 40, 43));
    g.drawRoundedRectangle (b.getX() + 0.5f * t, b.getY() + 0.5f * t, b.getWidth() - t, b.getHeight() - t, cornerRadius, t);
}

void KXTabbedSettingsComponent::resized()
{
    const auto b = localFloatBounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    frameThickness = 0.0025f * h;
    cornerRadius = 0.005f * h;
    const float t = frameThickness, tw = 0.19f * w, th = 0.13f * h;

    inOutTab.setBoundsFloat (x + t, y + t, tw, th);
    settingsTab.setBoundsFloat (x + t, y + t + th, tw, th);

    const juce::Rectangle<float> pageArea (x + t + tw, y + t, w - 2.0f * t - tw, h - 2.0f * t);
    inOutPage.setBoundsFloat (pageArea);
    settingsPage.setBoundsFloat (pageArea);
}

//==============================================================================
KXTabbedSettingsWindow::KXTabbedSettingsWindow (bool standalone, bool showDspQualityOption)
    : settingsPage (standalone, showDspQualityOption)
{
    quitButtonOffset = 6.0f;
    quitButtonOverhang = 0.5f;
    (*componentNames)[KXComponentNames::inputOutput].applyTo (tabs.inOutTab);
    (*componentNames)[KXComponentNames::settings].applyTo (tabs.settingsTab);
    addAndMakeVisible (tabs);

    // The tabs were added last and would cover the quit button, so it is raised again, without
    // taking keyboard focus.
    if (auto* quit = getQuitButton())
        quit->toFront (false);

    setOpaque (false);
}

namespace
{
constexpr float tabsWidthShare = 0.975f, tabsHeightShare = 0.96f;
} // namespace

// Takes the quit button's inset off the top and right, then centres the tabs in what remains.
void KXTabbedSettingsWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const juce::Rectangle<float> area (b.getX(), b.getY() + quitButtonInset.top, b.getWidth() - quitButtonInset.right,
                                       b.getHeight() - quitButtonInset.top);
    const float w = tabsWidthShare * area.getWidth(), h = tabsHeightShare * area.getHeight();
    tabs.setBoundsFloat (area.getCentreX() - 0.5f * w, area.getCentreY() - 0.5f * h, w, h);
}

float KXTabbedSettingsWindow::heightOverWidthFor (float width) const
{
    // Also keeps the division by width below from meeting zero.
    if (width <= 0.0f)
        return usualHeightOverWidth;

    // The tabs' and the page's shares of the window, as placeComponents and the tabs lay them out.
    const auto pageSizeFor = [this, width] (float windowHeight)
    {
        const float tabsWidth = tabsWidthShare * (width - quitButtonInset.right);
        const float tabsHeight = tabsHeightShare * (windowHeight - quitButtonInset.top);
        const float frame = 0.0025f * tabsHeight;
        return juce::Point<float> (tabsWidth - 2.0f * frame - 0.19f * tabsWidth, tabsHeight - 2.0f * frame);
    };

    // The required height is asked for at the page width the usual proportion gives, as the page's
    // height depends on its width.
    const auto usual = pageSizeFor (usualHeightOverWidth * width);
    const auto needed = settingsPage.getRequiredHeight (usual.x);

    if (needed <= usual.y)
        return usualHeightOverWidth;

    // Taller by what is missing, and a pixel for the frame's own growth.
    const float windowHeight = usualHeightOverWidth * width + (needed - usual.y) / tabsHeightShare + 1.0f;
    // At width 1000 with 96 missing, the height goes from 720 to 720 + 100 + 1 = 821, giving
    // 0.821. The page gains about 96.5.
    return windowHeight / width;
}

// Both components must be this window, so presses that began on a child do not close it.
// triggerClick posts the click, so closing does not happen inside this handler.
void KXTabbedSettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    KXPopupWindow::mouseDown (e);

    // A press on the transparent margin closes the window as its quit button does.
    if (e.eventComponent == this && e.originalComponent == this)
        if (auto* quit = getQuitButton())
            quit->triggerClick();
}
