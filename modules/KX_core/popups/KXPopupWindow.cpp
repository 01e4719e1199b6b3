/*
 * Lays out and paints pop-up panels and handles their closing. A resize fixes the shared
 * measurements, lets the subclass place its children, then puts the quit button on the anchor
 * rectangle's top-right corner. The wrapper overrides the placing, the anchor and the painting to
 * frame a single component. Quit clicks and presses on the wrapper's own area both end in
 * closeWindow.
 */
#include "KX_core/popups/KXPopupWindow.h"

#include "KX_core/assets/KXImageAssets.h"

KXPopupWindow::KXPopupWindow()
{
    // Makes the veil keep the radius that resized gives it instead of deriving one from its own
    // size.
    veil.useFixedCornerRadius = true;
    setQuitButton (new PopupQuitButton());
}

KXPopupWindow::~KXPopupWindow() = default;

// A valid logo is kept for later showings; an invalid one is requested again the next time the
// window is shown.
void KXPopupWindow::visibilityChanged()
{
    // Taken when the window is first shown, not when the editor that owns it opens.
    if (isVisible() && drawLogo && ! logo.isValid())
        logo = getKXImageFromAssets ("SettingsLogo");
}

void KXPopupWindow::setQuitButton (FloatPrecisionTextButton* button)
{
    jassert (button != nullptr);

    if (button == nullptr)
        return;

    // The old button leaves the child list before reset deletes it. The new one has no position
    // until placeQuitButton runs.
    if (quitButton != nullptr)
        removeChildComponent (quitButton.get());

    quitButton.reset (button);
    quitButton->onClick = [this] { closeWindow(); };
    addAndMakeVisible (*quitButton);
    (*componentNames)[KXComponentNames::close].applyTo (*quitButton);
}

// Hides before calling back, so onWindowClose already finds the window invisible.
void KXPopupWindow::closeWindow()
{
    setVisible (false);

    if (onWindowClose)
        onWindowClose();
}

juce::Rectangle<float> KXPopupWindow::getContentArea() const
{
    auto b = localFloatBounds;
    b.removeFromTop (juce::jmin (quitButtonInset.top, b.getHeight()));
    b.removeFromRight (juce::jmin (quitButtonInset.right, b.getWidth()));
    return b;
}

// Order matters: placeComponents reads the button sizes, and placeQuitButton may read bounds that
// placeComponents has set. With a parent 1000 high, buttons are 52 by 260. Without a parent the
// previous sizes stay.
void KXPopupWindow::resized()
{
    const auto b = getContentArea();

    if (auto* parent = getParentComponent())
    {
        buttonHeight = 0.052f * (float) parent->getHeight();
        buttonWidth = 5.0f * buttonHeight;
    }

    shadowWidth = 0.01f * b.getHeight();
    cornerRadius = 0.015f * (b.getHeight() - 2.0f * shadowWidth);

    placeComponents();

    const auto s = shadowWidth;
    veil.cornerRadius = cornerRadius;
    veil.setBoundsFloat (b.getX() + s, b.getY() + s, b.getWidth() - 2.0f * s, b.getHeight() - 2.0f * s);

    placeQuitButton();
}

void KXPopupWindow::paint (juce::Graphics& g)
{
    const auto b = getContentArea();

    if (drawShadow)
    {
        // Four faint layers, inset by 0, 0.2, 0.4 and 0.6 of the shadow width, overlap so the
        // shadow darkens towards the panel. A width of 5 gives insets of 0, 1, 2 and 3, with the
        // panel at 5.
        const auto u = 0.2f * shadowWidth;
        g.setColour (juce::Colours::black.withAlpha (0.05f));

        for (int i = 0; i < 4; ++i)
        {
            const auto t = (float) i * u;
            g.fillRoundedRectangle ({ b.getX() + t, b.getY() + t, b.getWidth() - 2.0f * t, b.getHeight() - 2.0f * t },
                                    0.015f * (b.getHeight() - 2.0f * t));
        }
    }

    const auto s = shadowWidth;
    backgroundBounds = { b.getX() + s, b.getY() + s, b.getWidth() - 2.0f * s, b.getHeight() - 2.0f * s };
    g.setColour ((*colours)[0]);
    g.fillRoundedRectangle (backgroundBounds, cornerRadius);

    if (drawLogo && logo.isValid())
        if (auto* parent = getParentComponent())
        {
            // The logo scales with the parent, not this window: a parent 1000 high gives a width
            // of about 262, or 233 when small.
            auto w = (float) parent->getHeight() * 0.69f * 0.38f;
            if (smallLogo)
                w *= 0.89f;
            g.drawImage (logo, { backgroundBounds.getX(), backgroundBounds.getY(), w, 1.088f * w });
        }
}

// Recomputes the panel because backgroundBounds is set in paint, which may not have run when the
// layout needs it.
juce::Rectangle<float> KXPopupWindow::getQuitButtonAnchorBounds() const
{
    const auto b = getContentArea();
    const auto s = shadowWidth;
    return { b.getX() + s, b.getY() + s, juce::jmax (b.getWidth() - 2.0f * s, 0.0f), juce::jmax (b.getHeight() - 2.0f * s, 0.0f) };
}

void KXPopupWindow::placeQuitButton()
{
    auto* parent = getParentComponent();

    if (parent == nullptr || quitButton == nullptr)
        return;

    const auto size = 0.031f * (float) parent->getHeight();
    const auto anchor = getQuitButtonAnchorBounds();
    const auto d = quitButtonOffset;
    const auto f = quitButtonOverhang;

    // The overhang is the share of the button beyond both edges, and the offset pushes it further
    // out. With size 31, overhang 0.5 and offset 5, the button's centre lies 5 right of and 5
    // above the corner.
    quitButton->setBoundsFloat (anchor.getRight() - (1.0f - f) * size + d, anchor.getY() - f * size - d, size, size);
}

PopupWrapper::PopupWrapper (std::unique_ptr<FloatPrecisionComponent> contentToShow)
    : content (std::move (contentToShow))
{
    drawLogo = false;

    if (content != nullptr)
        addAndMakeVisible (*content);

    // Replaces the base's button after the content is added, so the new one lies above the
    // content.
    setQuitButton (new PopupQuitButton());
}

void PopupWrapper::placeComponents()
{
    if (content == nullptr)
        return;

    // The content keeps clear of the room left for the overhanging quit button, so the button
    // sits on the content's corner inside the window instead of being cut off at its edge.
    const auto b = getContentArea();
    const auto h = contentHeightRatio * b.getWidth();
    content->setBoundsFloat (b.getX(), b.getY() + b.getHeight() - h, b.getWidth(), h);
}

juce::Rectangle<float> PopupWrapper::getQuitButtonAnchorBounds() const
{
    if (content == nullptr)
        return KXPopupWindow::getQuitButtonAnchorBounds();

    // Relies on placeComponents having run first, as it does in resized.
    return content->getBounds().toFloat();
}

void PopupWrapper::paint (juce::Graphics& g)
{
    if (! drawPanel)
        return;

    const auto b = getContentArea();
    const auto h = contentHeightRatio * b.getWidth();
    const auto m = 0.01f * h;
    const juce::Rectangle<float> panel (b.getX() + m, b.getY() + b.getHeight() - h + m, b.getWidth() - 2.0f * m, h - 2.0f * m);
    const auto r = 0.015f * (h - 2.0f * m);

    g.setColour ((*colours)[0]);
    g.fillRoundedRectangle (panel, r);

    // The stroke is at most one pixel and is centred on its path, so insetting by half of it keeps
    // the outline inside the panel.
    const auto t = juce::jmin (m, 1.0f);
    const juce::Rectangle<float> outline (panel.getX() + t / 2.0f, panel.getY() + t / 2.0f,
                                          juce::jmax (0.0f, panel.getWidth() - t), juce::jmax (0.0f, panel.getHeight() - t));
    g.setColour ((*metronomeColours)[41]);
    g.drawRoundedRectangle (outline, r, t);
}

void PopupWrapper::mouseDown (const juce::MouseEvent& e)
{
    KXPopupWindow::mouseDown (e);

    // Both must be the wrapper itself, so an event relayed from a child does not close it.
    if (e.eventComponent == this && e.originalComponent == this)
        closeWindow();
}
