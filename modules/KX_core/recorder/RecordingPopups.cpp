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
    addChildComponent (veil);

    saveButton.setEnabled (false);
    saveButton.onClick = [this] { saveIfNamed(); };
    dontSaveButton.onClick = [this] { deleteRecordingClicked(); };
    fileNameEditor.onTextChange = [this] { saveButton.setEnabled (fileNameEditor.getText().isNotEmpty()); };
    fileNameEditor.onReturnKey = [this] { saveIfNamed(); };
}

RecordingPopupWindow::~RecordingPopupWindow()
{
    fileNameEditor.setLookAndFeel (nullptr);
}

void RecordingPopupWindow::saveIfNamed()
{
    const auto name = fileNameEditor.getText();

    if (name.isNotEmpty())
        saveRecordingClicked (name);
}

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

    const auto editorWidth = 2.06f * bw;
    fileNameEditor.setBoundsFloat (c - editorWidth / 2.0f, Y + 0.55f * H - s / 2.0f, editorWidth, s);
    fileNameEditor.applyFontToAllText ((*fonts)[0].withHeight (0.55f * s));

    saveButton.setBoundsFloat (c - buttonPairOffset * bw - bw / 2.0f, Y + 0.675f * H - s / 2.0f, bw, s);
    dontSaveButton.setBoundsFloat (c + buttonPairOffset * bw - bw / 2.0f, Y + 0.675f * H - s / 2.0f, bw, s);
}

//==============================================================================
ConfirmDeleteRecordingPopupWindow::ConfirmDeleteRecordingPopupWindow()
{
    // The logo would run into the question at this pop-up's size: the panel stays plain.
    drawLogo = false;
    getQuitButton()->setVisible (false);

    textLabel.setColour (juce::Label::textColourId, (*colours)[1]);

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
    const auto X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();
    const auto c = X + W / 2.0f;
    const auto s = buttonHeight, bw = buttonWidth;

    const auto labelHeight = 0.065f * H;
    textLabel.setBoundsFloat (c - 0.4f * W, Y + 0.4f * H - labelHeight / 2.0f, 0.8f * W, labelHeight);
    textLabel.setFont ((*fonts)[0].withHeight (labelHeight));

    confirmButton.setBoundsFloat (c - buttonPairOffset * bw - bw / 2.0f, Y + 0.65f * H - s / 2.0f, bw, s);
    cancelButton.setBoundsFloat (c + buttonPairOffset * bw - bw / 2.0f, Y + 0.65f * H - s / 2.0f, bw, s);
}
