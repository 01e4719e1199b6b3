#pragma once

#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/settings_windows/KXSettingsRows.h"
#include "KX_core/widgets/KXWrappedText.h"

/** A titled group of rows on a dark panel. A section is found by its title. */
class KXSettingsSectionComponent : public FloatPrecisionComponent
{
public:
    explicit KXSettingsSectionComponent (const juce::String& name);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String getTitle() const { return titleLabel.getText(); }
    KXBaseSettingsComponent* findRow (const juce::String& title) const;
    /** Appends a row, makes it a visible child and returns it. */
    template <typename Row>
    Row* addRow (std::unique_ptr<Row> row)
    {
        auto* raw = row.get();
        addAndMakeVisible (*raw);
        rows.add (row.release());
        return raw;
    }
    void removeSetting (const juce::String& title);
    juce::String getLongestTitle() const;
    juce::String getLongestOnText() const;
    /** x of the format row's second tick box, or 0 when the section has no format row. */
    float getSecondLabelX() const;

    OpalineLabel titleLabel;
    juce::OwnedArray<KXBaseSettingsComponent> rows;
    juce::SharedResourcePointer<KXColors> colours;
    juce::SharedResourcePointer<KXFonts> fonts;
    float headerSpacing = 0.0f, rowHeight = 0.0f, sideInset = 0.0f, panelTop = 0.0f, titleWidth = 0.0f;
};

/** The options the maker's products share, in sections "Audio", "Preferences" and "Recording"
    (always last). Rows either write their application setting themselves or report through the
    hooks, which the editor fills in; the page knows nothing of the processor. */
class KXSettingsComponent : public FloatPrecisionComponent
{
public:
    KXSettingsComponent (bool standalone, bool showDspQualityOption);
    ~KXSettingsComponent() override;

    std::function<void (bool)> setMonoStatus = [] (bool) {};
    std::function<void (bool)> setUltraQualityStatus = [] (bool) {};
    std::function<void (bool)> setTooltipsStatus = [] (bool) {};
    std::function<void (bool)> setValuePopupsStatus = [] (bool) {};

    void paint (juce::Graphics&) override;
    void resized() override;

    void updateSection (const juce::String& name, bool shouldBeVisible);
    KXSettingsSectionComponent* findSection (const juce::String& name) const;
    KXSettingsSectionComponent* getAudioSection() const { return findSection ("Audio"); }
    KXSettingsSectionComponent* getRecordingSection() const { return findSection ("Recording"); }
    KXSettingsSectionComponent* getSettingsSection() const { return findSection ("Preferences"); }

    void setIsStereoAvailable (bool available);
    void addStereoOption();
    void removeStereoOption();
    void refreshMonoStereoButtons (bool isMono);
    void setLastQualityState (bool isHighQuality);
    void addShowValuePopupsSettingsOption();

    juce::String getLongestTitle() const;
    juce::String getLongestOnText() const;

    /** Shows, below the sections, why settings are not being saved (hidden while they are). */
    void refreshSaveProblem();
    /** Room the page needs below its sections for that message, whole, at this page width; zero
        while settings are saved. */
    float getSaveProblemHeight (float pageWidth) const;
    static float saveProblemLineHeight (float pageWidth) noexcept { return 0.024f * pageWidth; }
    /** The height of the sections alone at this page width. */
    float getSectionsHeight (float pageWidth) const;
    /** The height the page needs at this width: the sections and the message below them. */
    float getRequiredHeight (float pageWidth) const { return getSectionsHeight (pageWidth) + getSaveProblemHeight (pageWidth); }
    void visibilityChanged() override { refreshSaveProblem(); }

    struct SectionSorter
    {
        static int compareElements (KXSettingsSectionComponent* a, KXSettingsSectionComponent* b);
    };

    KXSettingsLookAndFeel lookAndFeel;
    bool stereoAvailable = false;
    const bool standalone, showDspQualityOption;
    juce::OwnedArray<KXSettingsSectionComponent> sections;
    KXWrappedText saveProblemLabel;
    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
    juce::SharedResourcePointer<KXComponentNames> componentNames;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXSettingsComponent)
};

/** "Audio Settings" over one settings page. */
class KXPreferencesComponent : public FloatPrecisionComponent
{
public:
    KXPreferencesComponent (bool standalone, bool showDspQualityOption);
    void resized() override;

    OpalineLabel title { "Audio Settings", juce::Justification::centred };
    KXSettingsComponent settingsPage;
    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
};

/** The plug-in's preferences pop-up. */
class KXPreferencesWindow : public PopupWrapper
{
public:
    KXPreferencesWindow (bool standalone, bool showDspQualityOption);
    void paint (juce::Graphics&) override {}

    KXPreferencesComponent* preferences = nullptr;
};
