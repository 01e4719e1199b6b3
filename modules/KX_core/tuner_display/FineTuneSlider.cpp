/*
 * Turns a vertical slider into an editable "N Hz" field with keyboard and arrow-button stepping.
 * Drags, keys, arrow presses and typed numbers all end up in the slider's value, and onValueChange
 * then rewrites the label before it calls onValueChangeExtra. The slider therefore owns the value
 * and the label follows it. A change made with dontSendNotification bypasses that path, so its
 * caller must also call setValueLabelValue. The in-place editor and TunerLookAndFeel are linked by
 * the editor's component name.
 */
#include "KX_core/tuner_display/FineTuneSlider.h"

#include <cmath>

bool FineTuneSlider::keyPressed (const juce::KeyPress& key)
{
    juce::Slider::keyPressed (key);

    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const auto code = key.getKeyCode();
    // An interval of zero means a continuous slider with no step to page by, so Page Up and Page
    // Down then return false. With an interval of 1, Page Up takes 440 to 441.
    const auto interval = getInterval();

    if (code == juce::KeyPress::deleteKey)
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::homeKey)
        setValue (getMinimum(), juce::sendNotificationSync);
    else if (code == juce::KeyPress::endKey)
        setValue (getMaximum(), juce::sendNotificationSync);
    else if ((code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey) && interval != 0.0)
        setValue (getValue() + (code == juce::KeyPress::pageUpKey ? interval : -interval), juce::sendNotificationSync);
    else
        return false;

    return true;
}

//==============================================================================
FineTuneUpDownButton::FineTuneUpDownButton (Direction d) : direction (d)
{
    // The joined key, such as "up_" + "hover", must exist in the image table of TunerAssets.cpp;
    // otherwise the image is invalid.
    const juce::String prefix = direction == Direction::up ? "up_" : "down_";
    normalImage = getTunerImageFromAssets (prefix + "normal");
    hoverImage = getTunerImageFromAssets (prefix + "hover");
    downImage = getTunerImageFromAssets (prefix + "down");
    setWantsKeyboardFocus (true);
}

void FineTuneUpDownButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The pointer is normally over a button while it is pressed, so down has to be tested before
    // highlighted.
    const auto& image = down ? downImage : (highlighted ? hoverImage : normalImage);
    const auto area = localFloatBounds.reduced (0.175f * localFloatBounds.getHeight());
    g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}

void FineTuneUpDownButton::mouseDown (const juce::MouseEvent& e)
{
    // Runs on the press, before the base class handles it. The function must not be empty, because
    // calling an empty std::function throws.
    additionalOnMouseDown();
    FloatPrecisionTextButton::mouseDown (e);
}

//==============================================================================
FineTuneSliderExtended::FineTuneSliderExtended()
{
    attachValueLabel();

    // The slider clamps to its range, so stepping past an end leaves the value there.
    upButton.additionalOnMouseDown = [this] { setValue (getValue() + 1.0, juce::sendNotificationAsync); };
    // The value changes at once, so quick presses add up, while the notification arrives later and
    // may cover several steps.
    downButton.additionalOnMouseDown = [this] { setValue (getValue() - 1.0, juce::sendNotificationAsync); };

    addAndMakeVisible (valueLabel);
    addAndMakeVisible (upButton);
    addAndMakeVisible (downButton);
}

void FineTuneSliderExtended::attachValueLabel()
{
    valueLabel.setEditable (false, false, false);
    // Presses on the number pass through to the slider beneath, which needs them for dragging and
    // for the double click.
    valueLabel.setInterceptsMouseClicks (false, false);
    valueLabel.setColour (juce::Label::textColourId, (*colours)[0]);
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);

    onDoubleClick = [this]
    {
        // The editor exists only after showEditor, so its restrictions, name and colours have to
        // be set again for each edit.
        valueLabel.showEditor();

        if (auto* editor = valueLabel.getCurrentTextEditor())
        {
            editor->setInputRestrictions (3, "0123456789");
            editor->setName ("pitchValueEditor");
            editor->setColour (juce::TextEditor::highlightColourId, (*colours)[3].withAlpha (0.1f));
            editor->setColour (juce::TextEditor::textColourId, (*colours)[1]);
            editor->setColour (juce::TextEditor::highlightedTextColourId, (*colours)[2]);
            editor->repaint();
            // Strips the unit, so "440 Hz" is edited as "440"; with everything selected, the first
            // digit typed replaces it.
            editor->setText (valueLabel.getText().upToFirstOccurrenceOf (" ", false, false), false);
            editor->selectAll();
        }
    };

    // This class occupies onValueChange. An owner should set onValueChangeExtra instead, or the
    // label stops following the slider.
    onValueChange = [this]
    {
        showValueInLabel();
        onValueChangeExtra();
    };

    valueLabel.onTextChange = [this]
    {
        // Text without digits reads as 0, so with a range of 400 to 480 an empty entry gives 400
        // and "999" gives 480.
        const auto typed = valueLabel.getText().upToFirstOccurrenceOf (" ", false, false).getIntValue();
        const auto value = juce::jlimit ((int) getMinimum(), (int) getMaximum(), typed);
        setValue (value, juce::sendNotificationAsync);
        // Needed even though onValueChange writes the label: retyping the current value changes
        // nothing in the slider, so no notification comes and the text would stay "440" without
        // its unit.
        setValueLabelValue (value);
    };

    showValueInLabel();
}

void FineTuneSliderExtended::showValueInLabel()
{
    const auto value = getValue();
    const auto text = value == std::round (value) ? juce::String ((int) value) : juce::String (value);
    valueLabel.setText (text + " Hz", juce::dontSendNotification);
}

void FineTuneSliderExtended::setValueLabelValue (int value)
{
    valueLabel.setText (juce::String (value) + " Hz", juce::dontSendNotification);
}

void FineTuneSliderExtended::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The base class is not called, so the slider's own double-click reset does not happen here.
    if (! isHostReservedMouseChord (e.mods))
        onDoubleClick();
}

void FineTuneSliderExtended::resized()
{
    // All sizes derive from the height, so the control scales as one piece. At height 40 the text
    // is 24.68 high, the margin m is 12 and each button is about 14.67 by 15.
    const auto b = localFloatBounds;
    const auto F = 0.617f * b.getHeight();
    valueLabel.setFont ((*fonts)[0].withHeight (F));

    const auto c = 0.75f * b.getHeight();
    const auto m = 0.4f * c;
    const auto buttonWidth = 0.48889f * c;
    const auto buttonHeight = 0.5f * c;

    valueLabel.setBoundsFloat (b.getX() + 0.1f * F, b.getY() + 0.56f * b.getHeight() - 0.5f * F,
                               b.getWidth() - 2.0f * m - buttonWidth - 0.1f * F, F);

    const auto buttonX = b.getRight() - m - buttonWidth;
    // The buttons meet at the middle line: at height 40 the upper spans 5 to 20 and the lower 20
    // to 35.
    const auto midY = b.getY() + 0.5f * b.getHeight();
    upButton.setBoundsFloat (buttonX, midY - buttonHeight, buttonWidth, buttonHeight);
    downButton.setBoundsFloat (buttonX, midY, buttonWidth, buttonHeight);
}

//==============================================================================
void TunerLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Leaving the background unpainted lets the tuner image show through behind the digits.
    if (editor.getName() == "pitchValueEditor")
        return;

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 0.06f * (float) height);
}
