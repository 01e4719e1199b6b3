#pragma once

#include "KX_core/names/KXComponentNames.h"
#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

#include <vector>

/** One row of the burger menu: a caption, an optional news dot before it and an optional icon at
    the end; the first row rounds its top corners, the last its bottom corners. */
class KXMenuTextButton : public FloatPrecisionTextButton
{
public:
    explicit KXMenuTextButton (juce::String text);

    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
    float cornerSize = 1.0f;
    float textEndX = 0.0f;
    bool showDot = false;
    bool showIcon = false;
    juce::Image icon;
    bool roundTopCorners = false;
    bool roundBottomCorners = false;
    juce::Path background;
    const juce::String text;
};

/** The drop-down list under the editor's burger button: Settings, Gate (only where the product
    has a gate window), User Manual, About and See Our Products. The editor sets each item's
    onClick and places the menu; the menu only lays out and draws its rows. */
class KXBurgerDropDownMenu : public FloatPrecisionComponent
{
public:
    KXBurgerDropDownMenu (bool isStandalone, bool hasGate);

    /** The items in display order; the editor sizes the menu by their count. */
    std::vector<KXMenuTextButton*> getButtons();

    void setAccessibilityTexts();
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

    KXMenuTextButton settingsButton { "Settings" };
    KXMenuTextButton gateButton { "Gate" };
    KXMenuTextButton productsButton { "See Our Products" };
    KXMenuTextButton manualButton { "User Manual" };
    KXMenuTextButton aboutButton { "About" };

    const bool isStandalone, hasGate;

    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
    juce::SharedResourcePointer<KXComponentNames> componentNames;

    float margin = 0.0f;
    float cornerSize = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXBurgerDropDownMenu)
};
