#pragma once

#include "KX_core/device_selector/KXAudioDeviceSelectorComponent.h"
#include "KX_core/settings_windows/KXSettingsComponent.h"

/** A tab of the standalone settings window: dark when off, lighter when chosen. */
class KXSettingsTabButton : public FloatPrecisionToggleButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    virtual void paintText (juce::Graphics&) {}

protected:
    /** One centred line of the tab's caption on the centre line c. */
    void paintLine (juce::Graphics&, const juce::String& text, float centreY);

    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
};

class KXInOutTabButton : public KXSettingsTabButton
{
public:
    void paintText (juce::Graphics&) override;
};

class KXPreferencesTabButton : public KXSettingsTabButton
{
public:
    void paintText (juce::Graphics&) override;
};

/** The feedback-protection switch: "Mute on" while the input is muted. */
class KXMuteToggleButton : public FloatPrecisionToggleButton
{
public:
    KXMuteToggleButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
};

/** The "Input / Output" page: the feedback-protection switch over the audio device selector. */
class KXStandaloneInOutSettingsComponent : public FloatPrecisionComponent
{
public:
    KXStandaloneInOutSettingsComponent();
    ~KXStandaloneInOutSettingsComponent() override;

    /** Makes the device selector (replacing any earlier one) and ties the mute switch to the
        application's feedback-protection value. */
    void setup (juce::AudioDeviceManager& deviceManager, int numInputChannels, int numOutputChannels, juce::Value& muteInput);

    void paint (juce::Graphics&) override;
    void resized() override;

    KXSettingsLookAndFeel lookAndFeel;
    KXMuteToggleButton muteToggle;
    std::unique_ptr<KXDeviceSelector> deviceSelector;
    OpalineLabel caption { "Feedback protection:", juce::Justification::centred };
    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
    juce::SharedResourcePointer<KXComponentNames> componentNames;
};

/** Two tabs on the left ("Input / Output", "Settings") and the chosen page beside them. */
class KXTabbedSettingsComponent : public FloatPrecisionComponent
{
public:
    explicit KXTabbedSettingsComponent (KXSettingsComponent& settingsPage);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    /** Shows the page of the tab that is on. */
    void showChosenPage();

    static constexpr int tabRadioGroup = 522;

    KXStandaloneInOutSettingsComponent inOutPage;
    KXSettingsComponent& settingsPage;
    juce::SharedResourcePointer<KXColors> colours;
    KXInOutTabButton inOutTab;
    KXPreferencesTabButton settingsTab;
    float frameThickness = 1.0f, cornerRadius = 1.0f;
};

/** The standalone application's settings window. */
class KXTabbedSettingsWindow : public KXPopupWindow
{
public:
    KXTabbedSettingsWindow (bool standalone, bool showDspQualityOption);

    void paint (juce::Graphics&) override {}
    void placeComponents() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The window's height over its width: the usual proportion, or taller when the settings page
        needs more room (a long message below its sections). Uses the quit button's inset, which
        must be set first. */
    float heightOverWidthFor (float width) const;
    static constexpr float usualHeightOverWidth = 0.72f;

    KXSettingsComponent settingsPage;
    KXTabbedSettingsComponent tabs { settingsPage };
    KXStandaloneInOutSettingsComponent* inOutPage = &tabs.inOutPage;
};
