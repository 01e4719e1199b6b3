/*
 * Tests the tuner window from its image assets up to its place in the editor. The first tests
 * check images, tables and late loading; the pop-up tests then check layout, compare snapshots of
 * the painted display and drive it by calling its note feed and timer directly. The editor tests
 * at the end check that opening and closing the pop-up, and the display's hooks, reach the
 * processor's tuner, which keeps the settings when another editor is made.
 */
#include "KX_core/assets/KXImageAssets.h"
#include "KX_core/tuner_display/TunerComponent.h"
#include "editor_shell/EditorTestSupport.h"
#include "widget_kit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Averages brightness over an area rounded to whole pixels and clipped to the image. An area
// wholly outside the image gives 0 instead of a division by zero.
float meanBrightness (const juce::Image& image, juce::Rectangle<float> area)
{
    const auto r = area.toNearestInt().getIntersection (image.getBounds());
    double sum = 0.0;
    int count = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x, ++count)
            sum += image.getPixelAt (x, y).getBrightness();
    return count > 0 ? (float) (sum / count) : 0.0f;
}

/** A pop-up in a parent the size of a small editor, placed as the editor places it. */
struct PopupFixture : ::testing::Test
{
    PopupFixture()
    {
        parent.setSize (1000, 713);
        parent.addAndMakeVisible (popup);
        // The extra 15 pixels of width and height leave room for the quit button to overhang the
        // display. Without them the display is 957 wide and centred in the parent: 21.5 + 957 +
        // 21.5 = 1000.
        popup.quitButtonInset = { 15.0f, 15.0f };
        popup.setBoundsFloat (21.5f, 190.0f, 957.0f + 15.0f, 303.4f + 15.0f);
    }

    // Brings the display to rest on a pitch without waiting for real timers. The 240 ticks equal
    // four seconds of the 60 Hz glide, and a note is fed on every second tick, as the 30 Hz feed
    // does.
    void settle (float pitch)
    {
        for (int tick = 0; tick < 240; ++tick)
        {
            if (tick % 2 == 0)
                display.setNote (pitch);
            display.timerCallback();
        }
    }

    // The order of these members matters: the pop-up is built from the processor's parameters and
    // destroyed before the processor and its parent, and the display reference can be bound only
    // once the pop-up exists.
    juce::Component parent;
    EditorTest::Processor processor;
    TunerPopupWindow popup { processor.parameters };
    TunerComponent& display = *popup.tunerComponent;
};
} // namespace

TEST (TunerAssets, EveryImageDecodesAndIsCachedUnderTheTunerTag)
{
    for (const auto* key : { "TunerBackground", "TunerArrow", "TunerMuteButton", "up_normal", "up_hover", "up_down",
                             "down_normal", "down_hover", "down_down" })
        EXPECT_TRUE (getTunerImageFromAssets (key).isValid()) << key;

    // Two frames of 77 pixels are stacked in this image; the mute button splits it into its off
    // and on pictures.
    EXPECT_EQ (getTunerImageFromAssets ("TunerMuteButton").getBounds(), juce::Rectangle<int> (0, 0, 198, 154));

    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (getTunerNoteImageFromAssets (i).isValid()) << i;

    // Sizes of one lamp; each strip is four times as high, so lamp 10 has a strip of 4 * 56 = 224.
    // The heights mirror about lamp 10 but the widths do not (110 for lamp 2, 109 for lamp 18), so
    // both tables are written out in full.
    const int lampWidths[] = { 100, 107, 110, 110, 108, 108, 108, 104, 105, 105, 104, 105, 104, 105, 105, 108, 108, 105, 109, 109, 100 };
    const int lampHeights[] = { 77, 72, 71, 68, 66, 65, 63, 61, 59, 58, 56, 58, 59, 61, 63, 65, 66, 68, 71, 72, 77 };
    for (int i = 0; i < 21; ++i)
    {
        const auto strip = getTunerDiodeImageFromAssets (i);
        EXPECT_EQ (strip.getWidth(), lampWidths[i]) << "lamp " << i;
        EXPECT_EQ (strip.getHeight(), 4 * lampHeights[i]) << "lamp " << i;
    }

    // This only looks the image up and never loads it, so it depends on the loop above having
    // fetched the arrow. The tag is part of the hashed key and keeps equal names from other image
    // sets apart.
    const auto cached = juce::ImageCache::getFromHashCode ((juce::String ("TunerArrow") + "@kx_core_tuner_assets").hashCode64());
    EXPECT_TRUE (cached.isValid());
    // An unknown name, or an index one past the last note, gives an invalid image rather than a
    // failure.
    EXPECT_FALSE (getTunerImageFromAssets ("NoSuchImage").isValid());
    EXPECT_FALSE (getTunerNoteImageFromAssets (12).isValid());
}

TEST (TunerTables, ColoursFontAndNames)
{
    juce::SharedResourcePointer<TunerColors> colours;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ ((*colours)[i], juce::Colour (178, 166, 145));

    juce::SharedResourcePointer<TunerFonts> fonts;
    EXPECT_NE ((*fonts)[0].getTypefacePtr(), nullptr);
    // A name that differs from the default font's shows that the table's own typeface is in use.
    EXPECT_NE ((*fonts)[0].getTypefaceName(), juce::Font().getTypefaceName());

    juce::SharedResourcePointer<TunerComponentNames> names;
    EXPECT_EQ ((*names)[TunerComponentNames::mute].name, "Mute");
    EXPECT_EQ ((*names)[TunerComponentNames::pitch].description, "Tuner Pitch value");
    EXPECT_EQ ((*names)[TunerComponentNames::tuner].helpText, "Opens a floating tuner window.");
}

// The editor makes its pop-ups hidden when it opens: the tuner's display takes its images, and a
// pop-up window its logo, when first shown.
TEST (TunerPopup, TakesItsImagesWhenFirstShown)
{
    EditorTest::Processor processor;
    TunerPopupWindow popup { processor.parameters };
    auto& display = *popup.tunerComponent;
    EXPECT_FALSE (display.backgroundImage.isValid());
    EXPECT_FALSE (display.muteButton.offImage.isValid());

    popup.setVisible (true);
    // Comparing pixel data compares the shared storage, not the colours: the display must hold the
    // cached image itself, not a second decoded copy.
    EXPECT_EQ (display.backgroundImage.getPixelData(), getTunerImageFromAssets ("TunerBackground").getPixelData());
    EXPECT_TRUE (display.arrowImage.isValid());
    for (const auto& note : display.noteImages)
        EXPECT_TRUE (note.isValid());
    EXPECT_EQ (display.muteButton.offImage.getBounds(), juce::Rectangle<int> (0, 0, 198, 77));

    KXPopupWindow window;
    EXPECT_FALSE (window.logo.isValid());
    window.setVisible (true);
    EXPECT_EQ (window.logo.getPixelData(), getKXImageFromAssets ("SettingsLogo").getPixelData());
}

TEST_F (PopupFixture, DisplayKeepsItsAspectAtTheBottomWithTheQuitButtonOnItsCorner)
{
    const auto d = display.getBounds().toFloat();
    EXPECT_NEAR (d.getHeight() / d.getWidth(), TunerPopupWindow::displayAspect, 0.01f);
    // The pop-up is taller than the display by the inset, so the display has to sit at the bottom,
    // with the spare strip above it. The check on the right edge allows one pixel of the 15 for
    // rounding.
    EXPECT_NEAR ((float) d.getBottom(), popup.getHeight(), 1.0f);
    EXPECT_LE (d.getRight(), popup.getWidth() - 14);

    // The button overhangs the anchor's top-right corner (anchor: the display, 0.7 s lower,
    // 0.12 s narrower) by 0.45 of its size plus the offset of 4.
    const auto s = 0.031f * 713.0f;
    const auto q = popup.getQuitButton()->getBounds().toFloat();
    EXPECT_NEAR (q.getWidth(), s, 1.0f);
    // With s about 22.1, the button starts 10.8 pixels left of the display's right edge and so
    // ends about 11.3 beyond it, inside the inset of 15.
    EXPECT_NEAR (q.getX(), d.getRight() - 0.12f * s - 0.55f * s + 4.0f, 1.0f);
    EXPECT_NEAR (q.getY(), d.getY() + 0.7f * s - 0.45f * s - 4.0f, 1.0f);
    // A child is clipped to its parent and gets no clicks outside it, so the whole button has to
    // fit in the pop-up.
    EXPECT_TRUE (popup.getLocalBounds().contains (q.toNearestInt()));
    EXPECT_FALSE (popup.drawPanel);
}

TEST_F (PopupFixture, LayoutFollowsTheDisplaysFloatSize)
{
    // Proportions are checked against the float bounds, because the component's integer bounds
    // have lost the fraction and would miss a tolerance of 0.01.
    const auto b = display.localFloatBounds;
    const auto bg = display.getBackgroundBounds();
    EXPECT_NEAR (bg.getWidth(), 0.9776728f * b.getWidth(), 0.01f);
    EXPECT_NEAR (bg.getHeight() / bg.getWidth(), 0.27228808f, 1e-4f);
    EXPECT_NEAR (bg.getCentreX(), b.getCentreX(), 0.01f);

    // The float bounds are relative to the button itself; adding its integer position brings them
    // into the display's coordinates. The slider below is handled the same way.
    const auto mute = display.muteButton.localFloatBounds + display.muteButton.getPosition().toFloat();
    EXPECT_NEAR (mute.getHeight(), 0.11f * b.getHeight(), 0.01f);
    EXPECT_NEAR (mute.getWidth(), 2.57f * mute.getHeight(), 0.01f);
    EXPECT_NEAR (mute.getRight(), b.getRight() - 0.12475f * b.getWidth(), 0.01f);
    const auto pitch = display.fineTuneSlider.localFloatBounds + display.fineTuneSlider.getPosition().toFloat();
    EXPECT_NEAR (pitch.getX(), b.getX() + 0.13f * b.getWidth(), 0.01f);
    EXPECT_NEAR (pitch.getWidth(), 3.8f * 0.078f * b.getHeight(), 0.01f);

    // The arc: symmetric about the centre lamp, the ends lowest.
    const auto& lamps = display.getDiodeBounds();
    // Y grows downwards, so the larger Y of the two end lamps means that they sit lower than the
    // centre one.
    EXPECT_NEAR (lamps[10].getCentreX(), bg.getCentreX(), 0.01f * bg.getWidth());
    EXPECT_GT (lamps[0].getY(), lamps[10].getY());
    EXPECT_GT (lamps[20].getY(), lamps[10].getY());
}

TEST_F (PopupFixture, SnapshotShowsTheNoteTheLitLampAndTheArrow)
{
    // Taken before any note is fed, this unlit picture is the baseline for the brightness
    // comparisons below.
    const auto idle = widget_test::snapshotOf (display);
    const auto& lamps = display.getDiodeBounds();

    settle (440.0f);
    EXPECT_EQ (display.getCurrentNoteName(), "A");
    EXPECT_NEAR (display.getDisplayState().shownCents, 0.0f, 0.01f);
    const auto inTune = widget_test::snapshotOf (display);

    // The centre lamp must brighten clearly while lamp 3 stays as it was, so a display that lit up
    // as a whole would fail.
    EXPECT_GT (meanBrightness (inTune, lamps[10]), meanBrightness (idle, lamps[10]) + 0.1f);
    EXPECT_NEAR (meanBrightness (inTune, lamps[3]), meanBrightness (idle, lamps[3]), 0.01f);
    EXPECT_GT (meanBrightness (inTune, display.getNoteImageBounds()), meanBrightness (idle, display.getNoteImageBounds()) + 0.02f);

    const auto arrow = display.getArrowBounds();
    // The arrow is recognised by its colour: at its centre, red must exceed green by more than 60
    // of 255.
    const auto arrowCentre = inTune.getPixelAt ((int) arrow.getCentreX(), (int) arrow.getCentreY());
    EXPECT_GT (arrowCentre.getRed(), arrowCentre.getGreen() + 60) << arrowCentre.toDisplayString (true);

    // 20 cents sharp: the lamp four to the right of centre, no arrow.
    settle (440.0f * std::pow (2.0f, 20.0f / 1200.0f));
    // 20 cents above 440 Hz is about 445.1 Hz. Four lamps for 20 cents is five cents a lamp, and
    // lamp 10 must be dark again, so the light has moved rather than spread.
    const auto sharp = widget_test::snapshotOf (display);
    EXPECT_GT (meanBrightness (sharp, lamps[14]), meanBrightness (idle, lamps[14]) + 0.1f);
    EXPECT_NEAR (meanBrightness (sharp, lamps[10]), meanBrightness (idle, lamps[10]), 0.01f);
    EXPECT_EQ (TunerMaths::arrowOpacity (display.getDisplayState()), 0.0f);
}

TEST_F (PopupFixture, TimerDoesNothingAtRest)
{
    EXPECT_TRUE (display.getDisplayState().isIdle);
    const auto before = display.getDisplayState().shownCents;
    display.timerCallback();
    EXPECT_EQ (display.getDisplayState().shownCents, before);
    // The timer keeps running at rest; only its work is skipped.
    EXPECT_TRUE (display.isTimerRunning());
}

TEST_F (PopupFixture, MuteButtonDrawsItsTwoFramesAndReportsItsState)
{
    std::vector<bool> reported;
    display.muteButtonClicked = [&] (bool on) { reported.push_back (on); };

    auto& mute = display.muteButton;
    EXPECT_EQ (mute.getName(), "Mute");
    EXPECT_EQ (mute.offImage.getBounds(), juce::Rectangle<int> (0, 0, 198, 77));
    EXPECT_EQ (mute.onImage.getBounds(), juce::Rectangle<int> (0, 0, 198, 77));

    const auto off = widget_test::snapshotOf (mute);
    mute.triggerClick();
    // A triggered click is posted as a message, so the message loop has to run before the new
    // state can be seen or drawn.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    const auto on = widget_test::snapshotOf (mute);
    mute.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (reported, (std::vector<bool> { true, false }));

    // The mean brightness difference per pixel shows that the two states really draw different
    // frames.
    double difference = 0.0;
    for (int y = 0; y < off.getHeight(); ++y)
        for (int x = 0; x < off.getWidth(); ++x)
            difference += std::abs (off.getPixelAt (x, y).getBrightness() - on.getPixelAt (x, y).getBrightness());
    EXPECT_GT (difference / (off.getWidth() * off.getHeight()), 0.01);
}

TEST_F (PopupFixture, ReferencePitchReachesTheDisplayAndItsHookAtOnce)
{
    std::vector<float> reported;
    display.onFineTuneValueChange = [&] (float pitch) { reported.push_back (pitch); };

    // The synchronous notification lets the next lines check the result without running the
    // message loop.
    display.fineTuneSlider.setValue (453.0, juce::sendNotificationSync);
    EXPECT_EQ (display.referencePitch, 453.0f);
    EXPECT_EQ (reported, (std::vector<float> { 453.0f }));

    // Against 440 Hz, 453 Hz would be about 50.4 cents sharp, more than halfway to the next note.
    // Reading A at 0 cents therefore proves that the new reference is used.
    settle (453.0f);
    EXPECT_EQ (display.getCurrentNoteName(), "A");
    EXPECT_NEAR (display.getDisplayState().shownCents, 0.0f, 0.01f);
}

TEST (TunerButton, RunsItsHookThenTheButtonUnlessTheReservedChordIsHeld)
{
    TunerButton button;
    button.setBounds (0, 0, 40, 40);
    EXPECT_EQ (button.getName(), "TunerButton");
    EXPECT_FALSE (button.drawables.empty());

    int hooks = 0, clicks = 0;
    button.additionalOnMouseDown = [&] { ++hooks; };
    button.onClick = [&] { ++clicks; };

    const auto chord = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier
                                           | juce::ModifierKeys::altModifier);
    // With the chord held the hook still runs, but the press is not passed on to the button, which
    // stays up.
    button.mouseDown (widget_test::mouseEventOn (button, { 20.0f, 20.0f }, chord));
    EXPECT_EQ (hooks, 1);
    EXPECT_FALSE (button.isDown());

    button.mouseDown (widget_test::mouseEventOn (button, { 20.0f, 20.0f }));
    EXPECT_EQ (hooks, 2);
}

//==============================================================================
namespace
{
struct EditorFixture : ::testing::Test
{
    // The fixed size is what the geometry checks below compute from. The processor is declared
    // before the editor so that it outlives it.
    EditorFixture() { editor.setSize (1000, 713); }

    EditorTest::Processor processor;
    EditorTest::Editor editor { processor };
};
} // namespace

TEST_F (EditorFixture, ToolbarButtonOpensThePopupAndSwitchesTheEngineOn)
{
    auto* button = dynamic_cast<TunerButton*> (editor.tunerButton.get());
    auto* display = editor.getTunerDisplay();
    ASSERT_NE (button, nullptr);
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (button->getDescription(), "Open tuner window");
    EXPECT_TRUE (button->isVisible());
    EXPECT_FALSE (editor.tunerPopup->isVisible());

    // Set on the engine before opening, so the mute button can show it only if opening the pop-up
    // copies the engine's state to the display.
    processor.tuner.muteOutput = true;
    button->onClick();

    EXPECT_TRUE (editor.tunerPopup->isVisible());
    EXPECT_TRUE (processor.tuner.isActive.load());
    // Masking with the tuner bit leaves any other mode bits out of the comparison.
    EXPECT_EQ (editor.getGuiMode() & KorvaneEditorBase::tuner, KorvaneEditorBase::tuner);
    EXPECT_TRUE (display->muteButton.getToggleState());
    EXPECT_TRUE (button->getToggleState());

    const auto w = 0.957f * 1000.0f;
    // The display takes 0.957 of the editor's width, here 957 pixels.
    EXPECT_NEAR (display->getWidth(), w, 2.0f);
    EXPECT_NEAR (editor.tunerPopup->getBounds().toFloat().getCentreY(), 713.0f / 2.0f, 0.317f * w);

    // Closing has to undo all that opening did: engine off, button released and mode bit cleared.
    editor.tunerPopup->closeWindow();
    EXPECT_FALSE (processor.tuner.isActive.load());
    EXPECT_FALSE (button->getToggleState());
    EXPECT_EQ (editor.getGuiMode() & KorvaneEditorBase::tuner, 0);
}

TEST_F (EditorFixture, DisplayHooksDriveTheEngine)
{
    auto* display = editor.getTunerDisplay();
    ASSERT_NE (display, nullptr);

    // The hooks are called as the display would call them, to test the editor's wiring alone.
    display->muteButtonClicked (true);
    EXPECT_TRUE (processor.tuner.muteOutput.load());
    display->muteButtonClicked (false);
    EXPECT_FALSE (processor.tuner.muteOutput.load());

    display->fineTuneSlider.setValue (432.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.tuner.referencePitch, 432.0f);

    // The editor raises 0 to 1 before it reaches the engine; 3 passes unchanged.
    display->onConfirmationThresholdChange (0);
    EXPECT_EQ (processor.tuner.confirmationsNeeded, 1);
    display->onConfirmationThresholdChange (3);
    EXPECT_EQ (processor.tuner.confirmationsNeeded, 3);
}

TEST_F (EditorFixture, ReferenceChosenEarlierSurvivesANewEditor)
{
    // The reference is kept in the processor, so an editor made afterwards has to start its
    // slider, display and label from it instead of from a default.
    processor.tuner.referencePitch = 443.0f;
    EditorTest::Editor second { processor };
    auto* display = second.getTunerDisplay();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->fineTuneSlider.getValue(), 443.0);
    EXPECT_EQ (display->referencePitch, 443.0f);
    EXPECT_EQ (display->fineTuneSlider.valueLabel.getText(), "443 Hz");
}

TEST_F (EditorFixture, TickFeedsTheDisplayOnlyWhileThePopupIsShown)
{
    auto* display = editor.getTunerDisplay();
    ASSERT_NE (display, nullptr);
    // Writing the shown pitch directly stands in for audio and analysis. With the pop-up hidden, a
    // tick must leave the display idle even though a pitch is there.
    processor.tuner.shownPitch = 440.0f;

    editor.getTunerPitch();
    EXPECT_TRUE (display->getDisplayState().isIdle);

    editor.tunerButton->setVisible (true);
    dynamic_cast<TunerButton*> (editor.tunerButton.get())->onClick();
    editor.getTunerPitch();
    editor.getTunerPitch();
    EXPECT_EQ (display->getCurrentNoteName(), "A");
}
