/*
 * Drives the reference pitch slider through each way of changing it: typed text, keys, arrow
 * buttons and mouse gestures. The tests call the handlers directly and then compare the slider's
 * value with its label, which must agree except where only the label is set. A last test checks
 * how the look and feel paints text editors by name.
 */
#include "KX_core/tuner_display/TunerComponent.h"
#include "widget_kit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each test starts from 440 in a range of 400 to 480 with a step of 1. The range is set before the
// value because a slider clamps a value to the range it has at that moment.
struct FineTuneFixture : ::testing::Test
{
    FineTuneFixture()
    {
        slider.setRange (400.0, 480.0, 1.0);
        slider.setValue (440.0, juce::sendNotificationSync);
        slider.setBoundsFloat (0.0f, 0.0f, 120.0f, 32.0f);
    }

    FineTuneSliderExtended slider;
};
} // namespace

TEST_F (FineTuneFixture, TypedNumbersCommitClampedToTheRange)
{
    struct Case
    {
        const char* typed;
        double value;
        const char* shown;
    };
    const Case cases[] = { { "999", 480.0, "480 Hz" }, { "12", 400.0, "400 Hz" }, { "452", 452.0, "452 Hz" },
                           { "0", 400.0, "400 Hz" },   { "480", 480.0, "480 Hz" } };

    for (const auto& c : cases)
    {
        // Setting the text with a synchronous notification commits it like finished typing. "999"
        // is clamped to 480, and the label is then rewritten with its unit as "480 Hz".
        slider.valueLabel.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (slider.getValue(), c.value) << c.typed;
        EXPECT_EQ (slider.valueLabel.getText(), c.shown) << c.typed;
    }
}

TEST_F (FineTuneFixture, DoubleClickEditsTheNumberAloneWithThreeDigitsAtMost)
{
    EXPECT_EQ (slider.valueLabel.getText(), "440 Hz");
    // The double click goes to the slider, but the editor opens in its label, without the " Hz"
    // and with the whole number selected so that typing replaces it.
    slider.mouseDoubleClick (widget_test::mouseEventOn (slider, { 10.0f, 10.0f }));

    auto* editor = slider.valueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "pitchValueEditor");
    EXPECT_EQ (editor->getText(), "440");
    EXPECT_EQ (editor->getHighlightedText(), "440");

    editor->setText ({}, false);
    // Inserting at the caret passes through the input filter as typing does: the letters drop out
    // of "4a5x67", leaving 4567, and the limit of three keeps 456.
    editor->insertTextAtCaret ("4a5x67");
    EXPECT_EQ (editor->getText(), "456");
}

TEST_F (FineTuneFixture, KeysJumpAndStepWithoutModifiers)
{
    struct Case
    {
        int key;
        juce::ModifierKeys mods;
        double from;
        bool handled;
        double to;
    };
    // Delete jumps to the minimum like Home. Page up at 480 still counts as handled although
    // nothing moves, while a key with a modifier is left unhandled and changes nothing.
    const Case cases[] = {
        { juce::KeyPress::homeKey, {}, 440.0, true, 400.0 },
        { juce::KeyPress::endKey, {}, 440.0, true, 480.0 },
        { juce::KeyPress::deleteKey, {}, 440.0, true, 400.0 },
        { juce::KeyPress::pageUpKey, {}, 440.0, true, 441.0 },
        { juce::KeyPress::pageDownKey, {}, 440.0, true, 439.0 },
        { juce::KeyPress::pageUpKey, {}, 480.0, true, 480.0 },
        { juce::KeyPress::pageUpKey, juce::ModifierKeys::shiftModifier, 440.0, false, 440.0 },
        { juce::KeyPress::homeKey, juce::ModifierKeys::ctrlModifier, 440.0, false, 440.0 },
        { juce::KeyPress::endKey, juce::ModifierKeys::altModifier, 440.0, false, 440.0 },
        { 'a', {}, 440.0, false, 440.0 },
    };

    for (const auto& c : cases)
    {
        slider.setValue (c.from, juce::sendNotificationSync);
        EXPECT_EQ (slider.keyPressed (juce::KeyPress (c.key, c.mods, 0)), c.handled) << c.key;
        EXPECT_EQ (slider.getValue(), c.to) << c.key;
        EXPECT_EQ (slider.valueLabel.getText(), juce::String ((int) c.to) + " Hz") << c.key;
    }
}

TEST_F (FineTuneFixture, ArrowsStepByOneAndStopAtTheEnds)
{
    // The hook is called directly in place of a mouse press. One step up and two down go 441, 440,
    // 439.
    slider.upButton.additionalOnMouseDown();
    EXPECT_EQ (slider.getValue(), 441.0);
    slider.downButton.additionalOnMouseDown();
    slider.downButton.additionalOnMouseDown();
    EXPECT_EQ (slider.getValue(), 439.0);

    slider.setValue (480.0);
    slider.upButton.additionalOnMouseDown();
    EXPECT_EQ (slider.getValue(), 480.0);
    slider.setValue (400.0);
    slider.downButton.additionalOnMouseDown();
    EXPECT_EQ (slider.getValue(), 400.0);
}

TEST_F (FineTuneFixture, LabelValueIsShownWithoutNotifying)
{
    int changes = 0;
    // Only the text moves to 452; the value stays at 440 and the change hook stays quiet, so
    // showing a number can't feed back as an edit.
    slider.onValueChangeExtra = [&] { ++changes; };
    slider.setValueLabelValue (452);
    EXPECT_EQ (slider.valueLabel.getText(), "452 Hz");
    EXPECT_EQ (slider.getValue(), 440.0);
    EXPECT_EQ (changes, 0);
}

TEST_F (FineTuneFixture, ReservedChordPressesDoNotMoveIt)
{
    const auto chord = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier
                                           | juce::ModifierKeys::altModifier);
    // A whole gesture is sent with left, ctrl and alt held: press, drag 30 pixels up, release.
    slider.mouseDown (widget_test::mouseEventOn (slider, { 60.0f, 30.0f }, chord));
    slider.mouseDrag (widget_test::mouseEventOn (slider, { 60.0f, 0.0f }, chord));
    slider.mouseUp (widget_test::mouseEventOn (slider, { 60.0f, 0.0f }, chord));
    EXPECT_EQ (slider.getValue(), 440.0);
}

TEST (TunerLookAndFeel, PitchEditorHasNoBackgroundOthersABlackPanel)
{
    TunerLookAndFeel lookAndFeel;
    for (const auto* name : { "pitchValueEditor", "other" })
    {
        // The name decides the painting, and "pitchValueEditor" is the one the slider gives its
        // own editor. The image starts transparent, so alpha 0 means that nothing was drawn.
        juce::TextEditor editor (name);
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        lookAndFeel.fillTextEditorBackground (g, 40, 20, editor);
        EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), juce::String (name) == "other" ? 255 : 0) << name;
    }
}
