#pragma once

#include "KX_core/look_and_feel/KXSettingsLookAndFeel.h"
#include "KX_core/names/KXComponentNames.h"
#include "KX_core/widgets/OpalineLabel.h"

#include <functional>
#include <memory>

/** One row of the settings page: a right-aligned caption followed by the row's own controls. A
    row is found by its caption, which is also its component title. */
class KXBaseSettingsComponent : public FloatPrecisionComponent
{
public:
    explicit KXBaseSettingsComponent (const juce::String& title);

    void resized() override;
    /** The text of the first choice, for the page's column width; empty when the row has none. */
    virtual juce::String getOnText() const = 0;

    struct AccessibilityText
    {
        juce::String name, description, helpText;
        void applyTo (juce::Component& c) const
        {
            c.setName (name);
            c.setDescription (description);
            c.setHelpText (helpText);
        }
    };

    OpalineLabel titleLabel;
    juce::SharedResourcePointer<KXFonts> fonts;
    float titleWidth = 0.0f;
    float onTextWidth = 0.0f;
};

/** A caption and two ticked choices in one radio group. Every change calls onValueChanged with
    true when the first is on and, when the row has a settings key, writes (first on) XOR
    invertStoredValue to the settings store. */
class KXToggleSettingComponent : public KXBaseSettingsComponent
{
public:
    KXToggleSettingComponent (const juce::String& title, juce::String settingKey, int radioGroupId);

    void resized() override;
    juce::String getOnText() const override { return firstLabel.getText(); }

    void setButtonLabels (const juce::String& firstText, const juce::String& secondText);
    /** Turns the first choice on (or the second) without running anything. */
    void setFirstOnSilently (bool firstOn);
    void refreshState();

    OpalineLabel firstLabel { "On", juce::Justification::centredLeft };
    OpalineLabel secondLabel { "Off", juce::Justification::centredLeft };
    KXSettingsTickToggleButton firstButton, secondButton;
    const juce::String settingKey;
    bool invertStoredValue = false;
    std::function<void (bool)> onValueChanged;
};

/** The info icon of the format row; shows the Ogg information while the mouse is over it. */
class KXOggInfoIconComponent : public FloatPrecisionComponent
{
public:
    KXOggInfoIconComponent();
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Image image;
    std::function<void()> onMouseEnter = [] {};
    std::function<void()> onMouseExit = [] {};
};

/** The recording-format row: the toggle pair plus an info icon whose label lies on the page. */
class KXFormatToggleSettingsComponent : public KXToggleSettingComponent
{
public:
    static inline const juce::String infoText { "'OGG' files take less space on your drive.\nThey can be opened in most major DAWs,\nand audio players, such as VLC." };

    KXFormatToggleSettingsComponent (juce::Component& page, const juce::String& title, juce::String settingKey, int radioGroupId);
    ~KXFormatToggleSettingsComponent() override;

    void resized() override;

    KXOggInfoIconComponent infoIcon;
    juce::Component& page;
    OpalineLabel infoLabel { "ogg info", infoText, juce::Justification::centredLeft };
};

class KXRecordingDirectoryPickerButton : public FloatPrecisionTextButton
{
public:
    KXRecordingDirectoryPickerButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void paintText (juce::Graphics&);

    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
};

/** The recording-folder row: "Browse..." and the folder's path, shown as stored when the page opens
    and in capitals once a folder is chosen (the stored path keeps its case). */
class KXLocationSelectorComponent : public KXBaseSettingsComponent
{
public:
    explicit KXLocationSelectorComponent (const juce::String& title);

    void resized() override;
    juce::String getOnText() const override { return {}; }

    /** Documents/Korvane Digital/_Riff ideas. */
    static juce::File getDefaultRecordingFolder();
    /** The folder the chooser starts in: the stored one, else the default. */
    juce::File getStartFolder() const;
    void openRecFolderPicker();
    /** What the chooser's completion does with a chosen folder (an empty file: cancelled). */
    void folderChosen (const juce::File& folder);

    KXRecordingDirectoryPickerButton pickerButton;
    OpalineLabel pathLabel { "Directory:", juce::Justification::centredLeft };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File defaultFolder;
    juce::SharedResourcePointer<KXComponentNames> componentNames;
    juce::SharedResourcePointer<KXColors> colours;
    float secondLabelX = 0.0f;
};
