/*
 * Implements the rows of the settings page: a caption base, a two-choice toggle, the
 * recording-format variant with a hover note, and the recording-folder selector. The owner sets
 * titleWidth, onTextWidth and secondLabelX before giving a row its bounds, and every resized()
 * calls its base version first, then places controls from left to right using those already
 * placed. A change of a toggle pair ends in refreshState(), which tells the callback and then, if
 * the row has a key, the settings store. The folder row reads and writes its own setting directly.
 */
#include "KX_core/settings_windows/KXSettingsRows.h"

#include "KX_core/assets/KXImageAssets.h"
#include "KX_core/settings/SettingsManager.h"

namespace
{
// Uses the component's whole-pixel bounds, so positions chained from it start at a pixel edge.
float rightEdge (const juce::Component& c) { return (float) (c.getX() + c.getWidth()); }

SettingsManager& store() { return *SettingsManager::getInstance(); }
} // namespace

//==============================================================================
KXBaseSettingsComponent::KXBaseSettingsComponent (const juce::String& title)
    : titleLabel (title, juce::Justification::centredRight)
{
    // Forbids squeezing the caption horizontally, so titleWidth has to be wide enough for the
    // longest one.
    titleLabel.setMinimumHorizontalScale (1.0f);
    setTitle (title);
    addAndMakeVisible (titleLabel);
}

void KXBaseSettingsComponent::resized()
{
    const float w = localFloatBounds.getWidth(), h = localFloatBounds.getHeight();
    // Centres a caption 0.03 w high: in a row of 880 by 45 it is 26.4 high and starts at 22.5 -
    // 13.2 = 9.3.
    titleLabel.setBoundsFloat (0.0f, 0.5f * h - 0.015f * w, titleWidth, 0.03f * w);
    titleLabel.setFont ((*fonts)[2].withHeight (0.03f * w));
}

//==============================================================================
KXToggleSettingComponent::KXToggleSettingComponent (const juce::String& title, juce::String key, int radioGroupId)
    : KXBaseSettingsComponent (title), settingKey (std::move (key))
{
    for (auto* c : std::initializer_list<juce::Component*> { &firstLabel, &secondLabel, &firstButton, &secondButton })
        addAndMakeVisible (c);

    // JUCE applies a radio group among children of the same parent, so the id links these two
    // buttons within this row.
    firstButton.setRadioGroupId (radioGroupId);
    secondButton.setRadioGroupId (radioGroupId);
    // A radio click on the second button turns the first off with a click notification, so this
    // runs on every change of the pair.
    firstButton.onClick = [this] { refreshState(); };
}

void KXToggleSettingComponent::setButtonLabels (const juce::String& firstText, const juce::String& secondText)
{
    firstLabel.setText (firstText, juce::dontSendNotification);
    secondLabel.setText (secondText, juce::dontSendNotification);
}

// Neither onValueChanged nor the store hears of this, which makes it the way to show a state that
// came from elsewhere.
void KXToggleSettingComponent::setFirstOnSilently (bool firstOn)
{
    auto& on = firstOn ? firstButton : secondButton;
    auto& off = firstOn ? secondButton : firstButton;
    on.setToggleState (true, juce::dontSendNotification);
    off.setToggleState (false, juce::dontSendNotification);
}

void KXToggleSettingComponent::refreshState()
{
    const bool firstOn = firstButton.getToggleState();

    // When the second button is clicked, JUCE turns the first off before the second is on, so the
    // second may still be off here. Setting it now means the callback sees a complete pair; doing
    // it silently avoids another round.
    if (! firstOn)
        secondButton.setToggleState (true, juce::dontSendNotification);

    if (onValueChanged)
        onValueChanged (firstOn);

    // The comparison works as XOR. With invertStoredValue set, first on stores false and second on
    // stores true; without it, the value is stored as it is. Rows with an empty key leave storing
    // to their callback.
    if (settingKey.isNotEmpty())
        store().setBoolSetting (settingKey, firstOn != invertStoredValue);
}

void KXToggleSettingComponent::resized()
{
    KXBaseSettingsComponent::resized();

    const float w = localFloatBounds.getWidth(), h = localFloatBounds.getHeight();
    // For a row 880 wide the gap c is 13.2, the tick box s about 22.4 and the label height lh
    // 26.4.
    const float c = 0.015f * w, s = 0.85f * 0.03f * w, lh = 0.03f * w;
    const auto font = (*fonts)[2];

    firstButton.setBoundsFloat (titleWidth + c, 0.5f * h - 0.5f * s, s, s);
    // onTextWidth is the same for every row of the page, so the second tick boxes line up in one
    // column whatever the first label says.
    firstLabel.setBoundsFloat (rightEdge (firstButton) + c, 0.5f * h - 0.015f * w, onTextWidth, lh);
    firstLabel.setFont (font.withHeight (lh));
    secondButton.setBoundsFloat (rightEdge (firstLabel) + 2.0f * c, 0.5f * h - 0.5f * s, s, s);
    // Measured at the full row height h but drawn at the smaller lh, so the label is wider than
    // its text. The format row puts its info icon into that spare room.
    secondLabel.setBoundsFloat (rightEdge (secondButton) + c, 0.5f * h - 0.015f * w,
                                font.withHeight (h).getStringWidthFloat (secondLabel.getText()), lh);
    secondLabel.setFont (font.withHeight (lh));
}

//==============================================================================
KXOggInfoIconComponent::KXOggInfoIconComponent() : image (getKXImageFromAssets ("info")) {}

void KXOggInfoIconComponent::mouseEnter (const juce::MouseEvent& e)
{
    onMouseEnter();
    FloatPrecisionComponent::mouseEnter (e);
}

void KXOggInfoIconComponent::mouseExit (const juce::MouseEvent& e)
{
    onMouseExit();
    FloatPrecisionComponent::mouseExit (e);
}

void KXOggInfoIconComponent::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage (image, localFloatBounds, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
KXFormatToggleSettingsComponent::KXFormatToggleSettingsComponent (juce::Component& parentPage, const juce::String& title,
                                                                  juce::String key, int radioGroupId)
    : KXToggleSettingComponent (title, std::move (key), radioGroupId), page (parentPage)
{
    addAndMakeVisible (infoIcon);
    // The label is a child of the page, not of this row, because JUCE clips children to their
    // parent and the note is taller than the row.
    infoLabel.setColour (juce::Label::backgroundColourId, juce::Colour (200, 200, 200));
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (19, 19, 19));
    // Lets the mouse pass through, so the note cannot take the hover from the icon and make itself
    // flicker.
    infoLabel.setInterceptsMouseClicks (false, false);
    page.addChildComponent (infoLabel);
    // Raised above the sections each time it is shown; false leaves the keyboard focus where it
    // is.
    infoIcon.onMouseEnter = [this] { infoLabel.setVisible (true); infoLabel.toFront (false); };
    infoIcon.onMouseExit = [this] { infoLabel.setVisible (false); };
}

KXFormatToggleSettingsComponent::~KXFormatToggleSettingsComponent()
{
    // Needs the page to be alive still. It is, because the page's sections own this row and are
    // destroyed before the page's Component base.
    page.removeChildComponent (&infoLabel);
}

void KXFormatToggleSettingsComponent::resized()
{
    KXToggleSettingComponent::resized();

    const float h = localFloatBounds.getHeight();
    // The note is o high, enough for its three lines. For h = 45, c is about 21 and o about 74.
    const float c = 0.47f * h, o = 3.5f * c;
    infoIcon.setBoundsFloat (rightEdge (secondLabel) - 0.5f * h, 0.25f * h, 0.5f * h, 0.5f * h);

    // Converts from this row's coordinates to the page's, as the label is placed in the page while
    // the icon is placed in the row.
    const auto offset = getScreenPosition() - page.getScreenPosition();
    const float x = rightEdge (infoIcon) + (float) offset.x;
    // Puts 0.8 of the note above the middle of the row and 0.2 below it.
    const float y = 0.5f * h + (float) offset.y - 0.3f * o - 0.5f * o;
    infoLabel.setBoundsFloat (x, y, 18.0f * c, o);
    infoLabel.setFont ((*fonts)[2].withHeight (h > 266.0f ? c : 0.95f * c));
}

//==============================================================================
KXRecordingDirectoryPickerButton::KXRecordingDirectoryPickerButton()
{
    setWantsKeyboardFocus (true);
    // paintText() draws its own copy of this text, so change both together.
    setButtonText ("Browse...");
}

void KXRecordingDirectoryPickerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Pressed takes precedence over highlighted, as a pressed button is usually highlighted too.
    g.setColour ((*colours)[down ? 29 : (highlighted ? 30 : 31)]);
    g.fillRoundedRectangle (localFloatBounds, 0.15f * localFloatBounds.getHeight());
    paintText (g);
}

void KXRecordingDirectoryPickerButton::paintText (juce::Graphics& g)
{
    g.setColour ((*colours)[33]);
    g.setFont ((*fonts)[1].withHeight (0.55f * localFloatBounds.getHeight()));
    g.drawText ("Browse...", localFloatBounds, juce::Justification::centred, true);
}

//==============================================================================
juce::File KXLocationSelectorComponent::getDefaultRecordingFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Korvane Digital").getChildFile ("_Riff ideas");
}

KXLocationSelectorComponent::KXLocationSelectorComponent (const juce::String& title)
    : KXBaseSettingsComponent (title), defaultFolder (getDefaultRecordingFolder())
{
    addAndMakeVisible (pickerButton);
    addAndMakeVisible (pathLabel);

    // Failures are ignored: the chooser still works, and saving reports a folder it cannot use.
    if (! defaultFolder.getParentDirectory().isDirectory())
        defaultFolder.getParentDirectory().createDirectory();

    if (! defaultFolder.isDirectory())
        defaultFolder.createDirectory();

    auto& settings = store();
    const auto stored = settings.isUsable() ? settings.getStringSettingFor (REC_FOLDER_DIR) : juce::String();

    // Building the row may write to the store: an unusable store, a missing key or an empty value
    // all lead to the default folder being set.
    if (! settings.isUsable() || ! settings.settingExists (REC_FOLDER_DIR) || stored.isEmpty())
        settings.setStringSetting (REC_FOLDER_DIR, defaultFolder.getFullPathName());

    pickerButton.onClick = [this] { openRecFolderPicker(); };

    // Read back after the possible write above. If the store still returns nothing, the label
    // falls back to the default path.
    const auto shown = settings.getStringSettingFor (REC_FOLDER_DIR);
    // Shown as stored: on a case-sensitive file system another case names another folder.
    pathLabel.setText (shown.isEmpty() ? defaultFolder.getFullPathName() : shown, juce::dontSendNotification);

    (*componentNames)[KXComponentNames::recordingFolder].applyTo (pickerButton);
}

juce::File KXLocationSelectorComponent::getStartFolder() const
{
    const auto stored = store().getStringSettingFor (REC_FOLDER_DIR);
    // juce::File expects an absolute path, so anything else falls back to the default. Whether the
    // folder exists is not checked here.
    return stored.isNotEmpty() && juce::File::isAbsolutePath (stored) ? juce::File (stored) : defaultFolder;
}

void KXLocationSelectorComponent::openRecFolderPicker()
{
    // Held as a member because launchAsync returns at once and the chooser must outlive this call.
    // Opening again replaces the previous one.
    chooser = std::make_unique<juce::FileChooser> ("Choose a directory", getStartFolder(), "*.wav", true, false, this);
    // The row can be deleted while the dialog is open, for instance with its page; the pointer
    // then turns null and the result is dropped.
    juce::Component::SafePointer<KXLocationSelectorComponent> safeThis (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safeThis] (const juce::FileChooser& fc) {
                              if (safeThis != nullptr && ! fc.getURLResult().isEmpty())
                                  safeThis->folderChosen (fc.getResult());
                          });
}

void KXLocationSelectorComponent::folderChosen (const juce::File& folder)
{
    // Leaves both label and setting untouched. A chosen URL that is not a local file also arrives
    // here as an empty File.
    if (folder == juce::File())
        return;

    // The label shows the choice in the page's capitals; the store keeps the path as chosen, since on
    // a case-sensitive file system another case names another folder.
    const auto path = folder.getFullPathName();
    pathLabel.setText (path.toUpperCase(), juce::dontSendNotification);
    store().setStringSetting (REC_FOLDER_DIR, path);
}

void KXLocationSelectorComponent::resized()
{
    KXBaseSettingsComponent::resized();

    const float w = localFloatBounds.getWidth(), h = localFloatBounds.getHeight();
    // The same offset as the first tick box of a toggle row, so the button lines up with that
    // column.
    const float bx = titleWidth + 0.015f * w;
    // Ends 10 px before the second tick box's column: with w = 880, titleWidth 150 and
    // secondLabelX 300, it starts at 163.2 and is 126.8 wide. The jmax keeps the width from going
    // negative when secondLabelX is 0.
    pickerButton.setBoundsFloat (bx, 0.5f * h - 0.5f * (h - 3.0f), juce::jmax (0.0f, secondLabelX - bx - 10.0f), h - 3.0f);

    const float t = titleLabel.localFloatBounds.getHeight();
    // Starts level with the second tick box and takes the rest of the row less 10 px, 570 in the
    // same example. Its height, 0.85 of the caption's, matches the tick boxes.
    pathLabel.setBoundsFloat (secondLabelX, 0.5f * h - 0.5f * 0.85f * t, juce::jmax (0.0f, w - secondLabelX - 10.0f), 0.85f * t);
    pathLabel.setFont ((*fonts)[2].withHeight (0.85f * t));
    pathLabel.setColour (juce::Label::textColourId, (*colours)[13]);
}
