/*
 * Builds and lays out a settings page of titled sections, each owning its rows, and wraps that
 * page in a preferences pop-up. Sections and rows are looked up by title, so adding an option
 * means making sure its section exists first and appending the row after. Layout runs downwards:
 * the page measures the text columns, writes widths and metrics into sections and rows, and only
 * then sets their bounds, because each resized() reads those fields. User changes travel upwards,
 * from a row's onValueChanged to the page's hooks or straight to SettingsManager.
 */
#include "KX_core/settings_windows/KXSettingsComponent.h"

#include "KX_core/settings/SettingsManager.h"

namespace
{
const juce::String audioSection { "Audio" }, preferencesSection { "Preferences" }, recordingSection { "Recording" };
const juce::String inputModeRow { "Input mode:" }, dspQualityRow { "DSP quality:" }, formatRow { "Format:" },
    saveToRow { "Save to:" }, showValuesRow { "Show values:" };

// Compares character counts, not drawn widths, and keeps the current string on a tie. Starting
// from an empty string, the callers therefore get the first of the longest texts.
juce::String longer (const juce::String& current, const juce::String& candidate)
{
    return candidate.length() > current.length() ? candidate : current;
}

void applyPair (KXToggleSettingComponent& row, const ComponentNameEntry& first, const ComponentNameEntry& second)
{
    first.applyTo (row.firstButton);
    second.applyTo (row.secondButton);
}
} // namespace

//==============================================================================
KXSettingsSectionComponent::KXSettingsSectionComponent (const juce::String& name)
    : titleLabel (name, juce::Justification::centredLeft)
{
    setTitle (name);
    addAndMakeVisible (titleLabel);
}

KXBaseSettingsComponent* KXSettingsSectionComponent::findRow (const juce::String& title) const
{
    for (auto* row : rows)
        if (row->getTitle() == title)
            return row;

    return nullptr;
}

void KXSettingsSectionComponent::removeSetting (const juce::String& title)
{
    // removeObject also deletes the row, so pointers returned earlier by addRow or findRow are
    // dead afterwards. An unknown title changes nothing.
    if (auto* row = findRow (title))
        rows.removeObject (row);
}

juce::String KXSettingsSectionComponent::getLongestTitle() const
{
    juce::String result;

    for (auto* row : rows)
        result = longer (result, row->getTitle());

    return result;
}

juce::String KXSettingsSectionComponent::getLongestOnText() const
{
    juce::String result;

    for (auto* row : rows)
        result = longer (result, row->getOnText());

    return result;
}

float KXSettingsSectionComponent::getSecondLabelX() const
{
    // Meaningful only once the format row has been laid out, since the x comes from its placed
    // button. It is relative to that row, which suits the folder row because both start at the
    // same inset.
    if (auto* format = dynamic_cast<KXFormatToggleSettingsComponent*> (findRow (formatRow)))
        return (float) format->secondButton.getX();

    return 0.0f;
}

void KXSettingsSectionComponent::paint (juce::Graphics& g)
{
    const float Ws = localFloatBounds.getWidth(), h = localFloatBounds.getHeight();

    if (h > 0.0f)
    {
        g.setColour ((*colours)[9]);
        g.fillRoundedRectangle (sideInset, panelTop, Ws - 2.0f * sideInset, h - panelTop, 0.002f * Ws);
    }
}

void KXSettingsSectionComponent::resized()
{
    const float Ws = localFloatBounds.getWidth(), a = rowHeight;
    // With a 1000 px wide section, a is 30 and panelTop is 70, so the heading sits at y 29 to 59,
    // 11 px above the panel.
    titleLabel.setBoundsFloat (sideInset + localFloatBounds.getX(), panelTop - a - 0.011f * Ws, 6.0f * a, a);
    titleLabel.setFont ((*fonts)[2].withHeight (a));
    titleLabel.setColour (juce::Label::textColourId, (*colours)[12]);

    float y = a / 3.0f + panelTop;

    for (auto* row : rows)
    {
        // Set before the bounds, because the row's own resized() starts its controls after this
        // width.
        row->titleWidth = titleWidth;

        // Relies on the format row coming earlier in rows than the folder row, which is the order
        // the page's constructor adds them in.
        if (auto* folder = dynamic_cast<KXLocationSelectorComponent*> (row))
            folder->secondLabelX = getSecondLabelX(); // the format row above is placed already

        // Each row is 1.5 * a high with a 5 px gap: at a = 30 the rows start at y 80, 130 and so
        // on. sectionHeight() repeats these figures, so change both together.
        row->setBoundsFloat (sideInset, y, Ws - 2.0f * sideInset, 1.5f * a);
        y += row->localFloatBounds.getHeight() + 5.0f;
    }
}

//==============================================================================
int KXSettingsComponent::SectionSorter::compareElements (KXSettingsSectionComponent* a, KXSettingsSectionComponent* b)
{
    // Recording sorts after everything else; the remaining titles compare in natural order,
    // ignoring case, which gives Audio, Preferences, Recording. updateSection adds a title only
    // when it is absent, so two Recording sections do not meet here.
    if (a->getTitle() == recordingSection)
        return 1;

    if (b->getTitle() == recordingSection)
        return -1;

    return a->getTitle().compareNatural (b->getTitle(), false);
}

KXSettingsComponent::KXSettingsComponent (bool isStandalone, bool showDspQuality)
    : standalone (isStandalone), showDspQualityOption (showDspQuality)
{
    setLookAndFeel (&lookAndFeel);
    const auto& names = *componentNames;

    // stereoAvailable is still false here, so the Audio section exists from the start only when
    // the DSP quality option is wanted.
    updateSection (audioSection, stereoAvailable || showDspQualityOption);
    removeStereoOption();

    if (showDspQualityOption)
    {
        // The empty key keeps this row out of the settings store; it reports only through the
        // hook. The lambda looks the hook up when it runs, so the owner may assign
        // setUltraQualityStatus after construction.
        auto* row = getAudioSection()->addRow (std::make_unique<KXToggleSettingComponent> (dspQualityRow, juce::String(), 123));
        row->onValueChanged = [this] (bool high) { setUltraQualityStatus (high); };
        row->setButtonLabels ("High", "Normal (low CPU)");
        applyPair (*row, names[KXComponentNames::highQuality], names[KXComponentNames::normalQuality]);
    }

    if (standalone)
    {
        updateSection (recordingSection, true);
        auto* section = getRecordingSection();
        auto* format = section->addRow (std::make_unique<KXFormatToggleSettingsComponent> (*this, formatRow, juce::String(), 124));
        // The setting is true for Ogg while the row reports true for its first choice, .WAV, hence
        // the negation. It is done here because the row has no key of its own.
        format->onValueChanged = [] (bool wav) { SettingsManager::getInstance()->setBoolSetting (REC_OGG_FORMAT, ! wav); };
        format->setButtonLabels (".WAV", ".OGG");
        applyPair (*format, names[KXComponentNames::wav], names[KXComponentNames::ogg]);

        auto& settings = *SettingsManager::getInstance();
        // Silent, so showing the stored format does not write it back. An unusable store shows
        // .WAV.
        format->setFirstOnSilently (! (settings.isUsable() && settings.getBoolSettingFor (REC_OGG_FORMAT)));

        section->addRow (std::make_unique<KXLocationSelectorComponent> (saveToRow));
    }

    // Added hidden; refreshSaveProblem() alone decides when it shows.
    addChildComponent (saveProblemLabel);
    refreshSaveProblem();
}

void KXSettingsComponent::refreshSaveProblem()
{
    const auto problem = SettingsManager::getInstance()->describeSaveProblem();

    // Skips the layout when both text and visibility already match, as this runs on every
    // visibility change of the page.
    if (problem == saveProblemLabel.getText() && saveProblemLabel.isVisible() == problem.isNotEmpty())
        return;

    saveProblemLabel.setText (problem);
    saveProblemLabel.setVisible (problem.isNotEmpty());
    // Places the message within the page's present size. The page does not grow by itself: whoever
    // sizes it has to use getRequiredHeight().
    resized();
}

KXSettingsComponent::~KXSettingsComponent()
{
    // lookAndFeel is a member and is destroyed before the Component base, so the base must let go
    // of it first.
    setLookAndFeel (nullptr);
}

KXSettingsSectionComponent* KXSettingsComponent::findSection (const juce::String& name) const
{
    for (auto* section : sections)
        if (section->getTitle() == name)
            return section;

    return nullptr;
}

// Adds the section if it is wanted and absent, deletes it if it is unwanted and present, and
// otherwise leaves it alone, so repeated calls are harmless. It does not lay the page out; the
// caller has to see to that.
void KXSettingsComponent::updateSection (const juce::String& name, bool shouldBeVisible)
{
    auto* existing = findSection (name);

    if (existing == nullptr && shouldBeVisible)
    {
        auto* section = sections.add (std::make_unique<KXSettingsSectionComponent> (name));
        addAndMakeVisible (section);
    }
    else if (existing != nullptr && ! shouldBeVisible)
    {
        // Deletes the section together with all its rows.
        sections.removeObject (existing);
    }

    if (sections.size() >= 2)
    {
        SectionSorter sorter;
        // The array order is the order from top to bottom on the page, so sections may be added in
        // any sequence.
        sections.sort (sorter, true);
    }
}

void KXSettingsComponent::setIsStereoAvailable (bool available)
{
    stereoAvailable = available;
    // Must come before addStereoOption(), which does nothing without an Audio section. When stereo
    // goes away, the section survives only if it still has the DSP quality row.
    updateSection (audioSection, available || showDspQualityOption);

    if (available)
        addStereoOption();
    else
        removeStereoOption();

    resized();
}

void KXSettingsComponent::addStereoOption()
{
    auto* section = getAudioSection();

    // A second call finds the row and leaves it, so its current choice is kept.
    if (section == nullptr || section->findRow (inputModeRow) != nullptr)
        return;

    // The row gets no choice here; refreshMonoStereoButtons() supplies it. Being appended, it
    // comes below the DSP quality row.
    auto* row = section->addRow (std::make_unique<KXToggleSettingComponent> (inputModeRow, juce::String(), 121));
    row->onValueChanged = [this] (bool mono) { setMonoStatus (mono); };
    row->setButtonLabels ("Mono", "Stereo");
    applyPair (*row, (*componentNames)[KXComponentNames::mono], (*componentNames)[KXComponentNames::stereo]);
}

void KXSettingsComponent::removeStereoOption()
{
    if (auto* section = getAudioSection())
        section->removeSetting (inputModeRow);
}

void KXSettingsComponent::refreshMonoStereoButtons (bool isMono)
{
    // Does nothing while the section or row is absent: dynamic_cast of a null pointer gives null.
    // The silent setter keeps a state that came from outside from being sent back through
    // setMonoStatus.
    if (auto* section = getAudioSection())
        if (auto* row = dynamic_cast<KXToggleSettingComponent*> (section->findRow (inputModeRow)))
            row->setFirstOnSilently (isMono);
}

void KXSettingsComponent::setLastQualityState (bool isHighQuality)
{
    if (! showDspQualityOption)
        return;

    if (auto* section = getAudioSection())
        if (auto* row = dynamic_cast<KXToggleSettingComponent*> (section->findRow (dspQualityRow)))
            row->setFirstOnSilently (isHighQuality);
}

// Adds the row once, and takes its first state from the store. The page is not laid out here.
void KXSettingsComponent::addShowValuePopupsSettingsOption()
{
    updateSection (preferencesSection, true);
    auto& settings = *SettingsManager::getInstance();

    // Gives the setting an explicit value on first use, with pop-ups shown.
    if (! settings.isUsable() || ! settings.settingExists (VALUE_POPUPS_OFF))
        settings.setBoolSetting (VALUE_POPUPS_OFF, false);

    auto* section = getSettingsSection();

    if (section->findRow (showValuesRow) != nullptr)
        return;

    auto* row = section->addRow (std::make_unique<KXToggleSettingComponent> (showValuesRow, VALUE_POPUPS_OFF, 126));
    row->onValueChanged = [this] (bool show) { setValuePopupsStatus (show); };
    applyPair (*row, (*componentNames)[KXComponentNames::valuePopupsOn], (*componentNames)[KXComponentNames::valuePopupsOff]);
    // The key says "off" while the first choice means "on". This must be set before the toggling
    // below: turning the first button on runs refreshState(), which writes true != true, that is
    // false, to VALUE_POPUPS_OFF. Without the inversion it would store true and hide the pop-ups
    // next time.
    row->invertStoredValue = true;

    if (settings.isUsable() && settings.getBoolSettingFor (VALUE_POPUPS_OFF))
        row->secondButton.setToggleState (true, juce::sendNotificationSync);
    else
        row->firstButton.setToggleState (true, juce::sendNotificationSync);
}

juce::String KXSettingsComponent::getLongestTitle() const
{
    juce::String result;

    for (auto* section : sections)
        result = longer (result, section->getLongestTitle());

    return result;
}

juce::String KXSettingsComponent::getLongestOnText() const
{
    juce::String result;

    for (auto* section : sections)
        result = longer (result, section->getLongestOnText());

    return result;
}

void KXSettingsComponent::paint (juce::Graphics& g)
{
    g.setColour ((*colours)[1]);
    g.fillRect (localFloatBounds);
}

namespace
{
// One section's height on a page of width W.
float sectionHeight (const KXSettingsSectionComponent& section, float W, bool showDspQualityOption, bool stereoAvailable)
{
    // 0.045 W is a row's height (1.5 times the 0.03 W rowHeight) and 5 its gap; 0.088 W covers the
    // heading, the space above the first row and some below the last. At W = 1000 one row gives 50
    // + 88 = 138.
    float d = (float) section.rows.size() * (0.045f * W + 5.0f) + 0.088f * W;

    // Trims the space under the last row. With W = 1000 and only the DSP row, 138 * 0.91 is about
    // 125.6, while that row ends at 125, so a smaller factor would cut into it.
    if (section.getTitle() == audioSection)
    {
        if (showDspQualityOption && stereoAvailable)
            d *= 0.95f;
        else if (showDspQualityOption)
            d *= 0.91f;
        else if (stereoAvailable)
            d *= 0.93f;
    }

    return d;
}

float sectionsTop (float W) { return 0.025f * W; }
float saveProblemWidth (float W) { return 0.88f * W; }
} // namespace

// Adds the same heights as resized(), so the two agree. At W = 1000, an Audio section with the DSP
// row alone and a two-row Recording section give 25 + 125.6 + 188, about 338.6.
float KXSettingsComponent::getSectionsHeight (float W) const
{
    auto y = sectionsTop (W);

    for (auto* section : sections)
        y += sectionHeight (*section, W, showDspQualityOption, stereoAvailable);

    return y;
}

float KXSettingsComponent::getSaveProblemHeight (float W) const
{
    if (saveProblemLabel.getText().isEmpty())
        return 0.0f;

    // Measured with the font it is drawn with, plus a line's worth of margin above and below.
    const auto font = (*fonts)[2].withHeight (saveProblemLineHeight (W));
    // The margin is 1.4 lines in all: resized() puts 0.4 of a line above the text, which leaves
    // one line below.
    return KXWrappedText::heightFor (saveProblemLabel.getText(), font, saveProblemWidth (W)) + 1.4f * saveProblemLineHeight (W);
}

void KXSettingsComponent::resized()
{
    const float W = localFloatBounds.getWidth();
    // Rows are 0.88 W wide and draw at 0.03 of their own width, so the columns are measured
    // slightly larger than drawn: 30 against 26.4 at W = 1000. That leaves the text some slack.
    const auto font = (*fonts)[2].withHeight (0.03f * W);
    const float titleColumn = font.getStringWidthFloat (getLongestTitle()) + 5.0f;
    // The widest first choice sets the column, not the one with most characters: with "High"
    // and "Mono" equally long, "Mono" would otherwise be squeezed.
    float onColumn = font.getStringWidthFloat (getLongestOnText()) + 5.0f;

    for (auto* section : sections)
        for (auto* row : section->rows)
            onColumn = juce::jmax (onColumn, font.getStringWidthFloat (row->getOnText()) + 5.0f);

    if (sections.isEmpty())
        return;

    float y = sectionsTop (W);

    for (auto* section : sections)
    {
        // Every metric has to be in place before setBoundsFloat below, because the section's
        // resized() passes them on to its rows.
        section->titleWidth = titleColumn;

        for (auto* row : section->rows)
            row->onTextWidth = onColumn;

        section->headerSpacing = 0.04f * W;
        section->rowHeight = 0.03f * W;
        section->sideInset = 0.06f * W;
        section->panelTop = section->headerSpacing + section->rowHeight;

        const auto d = sectionHeight (*section, W, showDspQualityOption, stereoAvailable);
        section->setBoundsFloat (localFloatBounds.getX(), localFloatBounds.getY() + y, W, d);
        y += d;
    }

    // Inset like the sections' panels, as tall as the whole text needs.
    const auto lineHeight = saveProblemLineHeight (W);
    // Same font height and width as in getSaveProblemHeight(), so the text fits the room reserved
    // for it.
    saveProblemLabel.setFont ((*fonts)[2].withHeight (lineHeight));
    saveProblemLabel.setColour (juce::Colour (0xffe0a030));
    saveProblemLabel.setBoundsFloat (localFloatBounds.getX() + 0.06f * W, localFloatBounds.getY() + y + 0.4f * lineHeight,
                                     saveProblemWidth (W), saveProblemLabel.heightFor (saveProblemWidth (W)));
}

//==============================================================================
KXPreferencesComponent::KXPreferencesComponent (bool standalone, bool showDspQualityOption)
    : settingsPage (standalone, showDspQualityOption)
{
    addAndMakeVisible (title);
    addAndMakeVisible (settingsPage);
}

void KXPreferencesComponent::resized()
{
    const auto b = localFloatBounds;
    const float x0 = b.getX(), y0 = b.getY(), w = b.getWidth(), h = b.getHeight();
    // Moves the page's top up by 0.015 w and adds the same to its height, so its bottom edge stays
    // where it was.
    settingsPage.setBoundsFloat (x0, y0 - 0.015f * w, w, h + 0.015f * w);

    // The title scales with the parent's height rather than this component's, falling back to its
    // own height while it has no parent. A parent 500 px high gives a 19 px title.
    const float P = getParentComponent() != nullptr ? (float) getParentComponent()->getHeight() : h;
    const float th = 0.038f * P;
    title.setBoundsFloat (x0 + 0.5f * w - 0.125f * w, y0 + 0.5f * th, 0.25f * w, th);
    title.setFont ((*fonts)[2].withHeight (th));
    title.setColour (juce::Label::textColourId, (*colours)[12]);
}

//==============================================================================
KXPreferencesWindow::KXPreferencesWindow (bool standalone, bool showDspQualityOption)
    : PopupWrapper (std::make_unique<KXPreferencesComponent> (standalone, showDspQualityOption))
{
    // A plain pointer to the component just handed to the wrapper, kept for its concrete type.
    preferences = dynamic_cast<KXPreferencesComponent*> (getContent());

    if (! standalone)
    {
        quitButtonOffset = 7.0f;
        quitButtonOverhang = 0.62f;
    }

    // Counted once, at construction: a plug-in with the DSP option has only Audio and gets 0.2, a
    // standalone with it also has Recording and gets 0.33.
    contentHeightRatio = preferences->settingsPage.sections.size() == 1 ? 0.2f : 0.33f;
}
