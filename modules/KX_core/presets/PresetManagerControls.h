#pragma once

#include "KX_core/presets/PresetManagerTheme.h"
#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

/** The rounded text button of the preset panels. Plain style: dark with light text. Custom
    style: light with dark text while enabled; the custom colour shows only when disabled. The
    caption drawn is the component name. */
class PresetManagerPopupWindowButton : public FloatPrecisionTextButton
{
public:
    explicit PresetManagerPopupWindowButton (juce::String caption);
    PresetManagerPopupWindowButton (juce::String caption, juce::Colour colour);

    void setColor (juce::Colour colour);
    void resetNoColor();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::SharedResourcePointer<KX_Core::PresetManager::Colors> presetColours;
    juce::SharedResourcePointer<PopupColors> popupColours;
    juce::SharedResourcePointer<KX_Core::PresetManager::Fonts> presetFonts;
    juce::SharedResourcePointer<PopupFonts> popupFonts;
    bool hasCustomColour = false;
    juce::Colour customColour { juce::Colours::transparentBlack };
};

/** A button that draws itself as an entry of the pop-up menu it sits in, reading txt. */
class PresetManagerDropdownButton : public juce::TextButton
{
public:
    PresetManagerDropdownButton (juce::String name, juce::String text);
    explicit PresetManagerDropdownButton (juce::String name) : PresetManagerDropdownButton (std::move (name), {}) {}

    void setTxt (juce::String text) { txt = std::move (text); }
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::SharedResourcePointer<KX_Core::PresetManager::Colors> presetColours;
    juce::SharedResourcePointer<KX_Core::PresetManager::Fonts> presetFonts;
    juce::String txt;
};

/** The cross that closes a preset pop-up window. */
class PresetManagerQuitButton : public FloatPrecisionTextButton
{
public:
    PresetManagerQuitButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::SharedResourcePointer<KX_Core::PresetManager::Colors> presetColours;
    juce::SharedResourcePointer<KX_Core::PresetManager::Fonts> presetFonts;
};

/** The single-line preset name editor: centred, at most 35 characters. */
class PresetTextEditor : public FloatPrecisionTextEditor
{
public:
    static constexpr int maximumLength = 35;

    explicit PresetTextEditor (bool isPassword);

    juce::SharedResourcePointer<KX_Core::PresetManager::Colors> presetColours;
};

namespace KX_Core
{
/** Makes any component an entry of a combo box's pop-up menu; a click closes the menu and reports
    the entry's id. Every entry is sized like one reading "SAVE AS...". Does not own content. */
class PresetButtonComponentWrapper : public juce::PopupMenu::CustomComponent
{
public:
    PresetButtonComponentWrapper (juce::Component& content, juce::ComboBox* owner);

    void resized() override;
    void getIdealSize (int& width, int& height) override;

    juce::ComboBox* ownerComboBox = nullptr;
};
} // namespace KX_Core
