/*
 * Builds and lays out three pop-up panels: one names a stopped take, and two ask what to do with a
 * take. Constructors wire each button to a std::function member, which does nothing until the
 * owner assigns it, so the panels only report the player's choice. placeComponents derives every
 * position from localFloatBounds, buttonWidth and buttonHeight, so those must be current before it
 * runs. The two question panels share the helpers for their look and their line of text.
 */
#include "KX_core/recorder/RecordingPopups.h"

#include <ctime>

namespace
{
// The centre of a pop-up's pair of buttons: 0.53 button widths either side of the middle.
constexpr float buttonPairOffset = 0.53f;
} // namespace

//==============================================================================
RecordingPopupWindow::RecordingPopupWindow()
{
    getQuitButton()->setVisible (false);

    textLabel.setColour (juce::Label::textColourId, (*colours)[1]);
    fileNameEditor.setLookAndFeel (&editorLookAndFeel);
    fileNameEditor.setTextToShowWhenEmpty ("File Name", juce::Colour (120, 120, 120));

    const auto& names = *componentNames;
    names[KXComponentNames::saveRecording].applyTo (saveButton);
    names[KXComponentNames::dontSaveRecording].applyTo (dontSaveButton);
    names[KXComponentNames::fileName].applyTo (fileNameEditor);

    addAndMakeVisible (textLabel);
    addAndMakeVisible (fileNameEditor);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (dontSaveButton);
    // Added last and left hidden: once made visible, it is drawn over the other children.
    addChildComponent (veil);

    // The name field starts empty, so Save starts disabled; onTextChange enables it at the first
    // character and disables it again when the field is cleared.
    saveButton.setEnabled (false);
    saveButton.onClick = [this] { saveIfNamed(); };
    dontSaveButton.onClick = [this] { deleteRecordingClicked(); };
    fileNameEditor.onTextChange = [this] { saveButton.setEnabled (fileNameEditor.getText().isNotEmpty()); };
    fileNameEditor.onReturnKey = [this] { saveIfNamed(); };
}

RecordingPopupWindow::~RecordingPopupWindow()
{
    // The look-and-feel is declared after the editor and is therefore destroyed first, so the
    // editor has to let go of it here.
    fileNameEditor.setLookAndFeel (nullptr);
}

void RecordingPopupWindow::saveIfNamed()
{
    const auto name = fileNameEditor.getText();

    // The Return key arrives here without passing through the Save button, so its disabled state
    // does not stop an empty name; this test does. A name made of spaces alone still passes.
    if (name.isNotEmpty())
        saveRecordingClicked (name);
}

// A local time of 14:07 ends the name in 02-07PM_, and 00:05 in 12-05AM_, in the C locale. Minutes
// are the finest unit, so two takes within one minute get the same default name.
juce::String RecordingPopupWindow::defaultFileNameFor (const std::tm& localTime)
{
    char formatted[40] {};
    std::strftime (formatted, sizeof (formatted), "%Y_%m_%d_%I-%M%p", &localTime);
    return "riff_" + juce::String (formatted) + "_";
}

void RecordingPopupWindow::createDefaultFileName()
{
    const auto now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);
    // The notification makes onTextChange run, which enables Save for the name filled in here; a
    // silent change would leave the button disabled.
    fileNameEditor.setText (defaultFileNameFor (local), juce::sendNotification);
}

void RecordingPopupWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const auto X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();
    const auto c = X + W / 2.0f;
    const auto s = buttonHeight, bw = buttonWidth;

    const auto labelHeight = 0.055f * H;
    textLabel.setBoundsFloat (c - 0.4f * W, Y + 0.37f * H - labelHeight / 2.0f, 0.8f * W, labelHeight);
    textLabel.setFont ((*fonts)[0].withHeight (labelHeight));

    // The field is as wide as the button pair below it: with a button width of 100, the pair's
    // centres lie 53 either side of c and its outer edges 103, which gives 206. Changing
    // buttonPairOffset means changing this factor too.
    const auto editorWidth = 2.06f * bw;
    fileNameEditor.setBoundsFloat (c - editorWidth / 2.0f, Y + 0.55f * H - s / 2.0f, editorWidth, s);
    // Restyles the text already in the field as well, so a name filled in before a resize follows
    // the new size.
    fileNameEditor.applyFontToAllText ((*fonts)[0].withHeight (0.55f * s));

    saveButton.setBoundsFloat (c - buttonPairOffset * bw - bw / 2.0f, Y + 0.675f * H - s / 2.0f, bw, s);
    dontSaveButton.setBoundsFloat (c + buttonPairOffset * bw - bw / 2.0f, Y + 0.675f * H - s / 2.0f, bw, s);
}

//==============================================================================
namespace
{
/** The plain panel of a question that opens over the recording pop-up. */
void setUpQuestionPanel (KXPopupWindow& popup, juce::Label& question)
{
    // The logo would run into the question at this pop-up's size: the panel stays plain.
    popup.drawLogo = false;
    popup.getQuitButton()->setVisible (false);
    question.setColour (juce::Label::textColourId, (*popup.colours)[1]);
}

/** The question's line, centred at relativeY of the panel's height. */
void placeQuestion (KXPopupWindow& popup, OpalineCentredLabel& question, float relativeY)
{
    const auto b = popup.localFloatBounds;
    const auto labelHeight = 0.065f * b.getHeight();
    question.setBoundsFloat (b.getCentreX() - 0.4f * b.getWidth(), b.getY() + relativeY * b.getHeight() - labelHeight / 2.0f,
                             0.8f * b.getWidth(), labelHeight);
    question.setFont ((*popup.fonts)[0].withHeight (labelHeight));
}
} // namespace

ConfirmDeleteRecordingPopupWindow::ConfirmDeleteRecordingPopupWindow()
{
    setUpQuestionPanel (*this, textLabel);

    const auto& names = *componentNames;
    names[KXComponentNames::cancel].applyTo (cancelButton);
    names[KXComponentNames::confirm].applyTo (confirmButton);

    addAndMakeVisible (textLabel);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    cancelButton.onClick = [this] { cancelClicked(); };
    confirmButton.onClick = [this] { confirmClicked(); };
}

void ConfirmDeleteRecordingPopupWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const auto Y = b.getY(), H = b.getHeight();
    const auto c = b.getCentreX();
    const auto s = buttonHeight, bw = buttonWidth;

    placeQuestion (*this, textLabel, 0.4f);

    confirmButton.setBoundsFloat (c - buttonPairOffset * bw - bw / 2.0f, Y + 0.65f * H - s / 2.0f, bw, s);
    cancelButton.setBoundsFloat (c + buttonPairOffset * bw - bw / 2.0f, Y + 0.65f * H - s / 2.0f, bw, s);
}

//==============================================================================
UnsavedTakePopupWindow::UnsavedTakePopupWindow()
{
    setUpQuestionPanel (*this, textLabel);

    const auto& names = *componentNames;
    names[KXComponentNames::saveRecording].applyTo (saveButton);
    names[KXComponentNames::dontSaveRecording].applyTo (discardButton);
    names[KXComponentNames::cancel].applyTo (cancelButton);

    addAndMakeVisible (textLabel);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (discardButton);
    addAndMakeVisible (cancelButton);

    saveButton.onClick = [this] { saveClicked(); };
    discardButton.onClick = [this] { discardClicked(); };
    cancelButton.onClick = [this] { cancelClicked(); };
}

void UnsavedTakePopupWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const auto y = b.getY() + 0.65f * b.getHeight() - buttonHeight / 2.0f;
    const auto c = b.getCentreX();
    // Twice the pair's offset keeps neighbours 1.06 widths apart, as in the two-button pop-ups:
    // with a width of 100 the centres are c - 106, c and c + 106, and the row takes 312.
    const auto step = 2.0f * buttonPairOffset * buttonWidth;

    placeQuestion (*this, textLabel, 0.4f);

    saveButton.setBoundsFloat (c - step - buttonWidth / 2.0f, y, buttonWidth, buttonHeight);
    discardButton.setBoundsFloat (c - buttonWidth / 2.0f, y, buttonWidth, buttonHeight);
    cancelButton.setBoundsFloat (c + step - buttonWidth / 2.0f, y, buttonWidth, buttonHeight);
}

bool UnsavedTakePopupWindow::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key unused, so JUCE can offer it to the parent components.
    if (key != juce::KeyPress::escapeKey)
        return false;

    cancelClicked();
    return true;
}
