#pragma once

#include "KX_core/names/KXComponentNames.h"
#include "KX_core/popups/OpalineBackgroundVeil.h"
#include "KX_core/popups/PopupButtons.h"
#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"

#include <functional>
#include <memory>

/** Base of the editor's pop-up windows: a rounded panel with a soft shadow, an optional logo in
    its top-left corner and a round quit button on the panel's top-right corner. Sizes follow the
    float rectangle and the parent's height, so the pop-up scales with the editor.

    Subclasses add their children in addComponents and place them in placeComponents from
    localFloatBounds, buttonHeight and buttonWidth. Closing hides the window and calls
    onWindowClose; the window is never deleted by itself. */
class KXPopupWindow : public FloatPrecisionComponent
{
public:
    KXPopupWindow();
    ~KXPopupWindow() override;

    virtual void addComponents() {}
    virtual void placeComponents() {}

    void visibilityChanged() override;

    /** The rectangle whose top-right corner the quit button sits on: the panel. */
    virtual juce::Rectangle<float> getQuitButtonAnchorBounds() const;
    virtual void placeQuitButton();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Takes ownership of the button (not null), replacing the previous quit button; a click hides
        the window and calls onWindowClose. */
    void setQuitButton (FloatPrecisionTextButton* button);
    FloatPrecisionTextButton* getQuitButton() const noexcept { return quitButton.get(); }

    /** Hides the window and calls onWindowClose. */
    void closeWindow();

    std::function<void()> onWindowClose = [] {};
    std::function<void()> onWindowOpen = [] {};

    juce::SharedResourcePointer<KXComponentNames> componentNames;
    juce::SharedResourcePointer<PopupColors> colours;
    juce::SharedResourcePointer<PopupFonts> fonts;

    float shadowWidth = 1.0f;
    float cornerRadius = 1.0f;
    float buttonHeight = 1.0f;
    float buttonWidth = 1.0f;
    float quitButtonOffset = 5.0f;
    float quitButtonOverhang = 0.5f;

    /** Room kept free at the window's top and right for the overhanging quit button (set by the
        editor when it places the pop-up; zero by default). The panel lies inside the rest. */
    struct Inset
    {
        float top = 0.0f;
        float right = 0.0f;
    };
    Inset quitButtonInset;

    /** The window's float rectangle less the quit button's inset. */
    juce::Rectangle<float> getContentArea() const;
    juce::Rectangle<float> backgroundBounds { 0.0f, 0.0f, 1.0f, 1.0f };

    bool drawShadow = true;
    bool drawLogo = true;
    bool smallLogo = false;

protected:
    std::unique_ptr<FloatPrecisionTextButton> quitButton;

public:
    /** Not a child of the base; subclasses that dim part of themselves add it as a hidden child. */
    OpalineBackgroundVeil veil;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXPopupWindow)
};

/** Frames one float-precision component in a panel at the bottom of the window's area. A press on
    the wrapper outside the content closes it. */
class PopupWrapper : public KXPopupWindow
{
public:
    explicit PopupWrapper (std::unique_ptr<FloatPrecisionComponent> contentToShow);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void placeComponents() override;
    juce::Rectangle<float> getQuitButtonAnchorBounds() const override;

    FloatPrecisionComponent* getContent() const noexcept { return content.get(); }

    /** The content's height as a fraction of the window's width. */
    float contentHeightRatio = 0.1f;
    bool drawPanel = true;
    juce::SharedResourcePointer<MetronomeColors> metronomeColours;

private:
    std::unique_ptr<FloatPrecisionComponent> content;
};
