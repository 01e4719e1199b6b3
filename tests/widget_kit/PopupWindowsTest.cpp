/*
 * Lays out popup windows, their buttons and their text editor off screen and checks the resulting
 * geometry, colours and closing behaviour. Window tests attach the popup to a sized parent before
 * calling setBoundsFloat(), because the button sizes stay at 1 without a parent. Colours are read
 * as single pixels of a snapshot and compared with entries of the PopupColors palette. Clicks made
 * with triggerClick() are delivered by the message loop, so those tests run it briefly before they
 * look at the result.
 */
#include "KX_core/popups/KXPopupTextEditor.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "Tonewick_core/popups/OrbdialInfoPopupWindow.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Counts layout passes: the override replaces the window's own placeComponents(), so a test can
// tell whether a call laid the content out again.
struct CountingPopup : KXPopupWindow
{
    void placeComponents() override { ++placed; }
    int placed = 0;
};

// Gives the button's centre in its parent's coordinates. Component bounds are whole pixels, so the
// fractional part of the position has to come from localFloatBounds, which is relative to the
// button's own top-left corner.
juce::Point<float> centreOf (FloatPrecisionTextButton& button)
{
    return button.getBounds().toFloat().getTopLeft() + button.localFloatBounds.getCentre();
}
} // namespace

TEST (KXPopupWindow, WorkedExampleOf600By400InAParent1000High)
{
    juce::Component parent;
    parent.setSize (1200, 1000);
    CountingPopup popup;
    parent.addAndMakeVisible (popup);
    popup.setBoundsFloat (100.0f, 100.0f, 600.0f, 400.0f);

    EXPECT_FLOAT_EQ (popup.shadowWidth, 4.0f);
    EXPECT_FLOAT_EQ (popup.cornerRadius, 5.88f);
    EXPECT_FLOAT_EQ (popup.buttonHeight, 52.0f);
    EXPECT_FLOAT_EQ (popup.buttonWidth, 260.0f);

    auto& quit = *popup.getQuitButton();
    EXPECT_FLOAT_EQ (quit.localFloatBounds.getWidth(), 31.0f);
    EXPECT_FLOAT_EQ (quit.localFloatBounds.getHeight(), 31.0f);

    // The panel's top-right corner is (596, 4) in the window; the button's centre lies 5 px right and above.
    const auto centre = centreOf (quit);
    // 596 + 5 = 601 and 4 - 5 = -1, so the centre lies just outside the 600 px wide window and the
    // button overhangs its corner. The tolerance allows for adding a whole-pixel origin to a float
    // offset.
    EXPECT_NEAR (centre.x, 601.0f, 1.0e-3f);
    EXPECT_NEAR (centre.y, -1.0f, 1.0e-3f);
    EXPECT_EQ (quit.getName(), "Close");
    EXPECT_EQ (quit.getDescription(), "Close Window");

    // Only the difference is checked, because attaching and first sizing the popup may already
    // have laid it out. JUCE skips resized() when the bounds are unchanged, so setBoundsFloat()
    // has to ask for the layout itself.
    const auto before = popup.placed;
    popup.setBoundsFloat (100.0f, 100.0f, 600.0f, 400.0f);
    EXPECT_EQ (popup.placed, before + 1);
}

TEST (KXPopupWindow, InsetKeepsRoomForTheQuitButtonInsideTheWindow)
{
    juce::Component parent;
    parent.setSize (1200, 1000);
    KXPopupWindow popup;
    parent.addAndMakeVisible (popup);
    // Set before the bounds, since the layout reads it. The window is 20 px larger each way than
    // in the worked example, which leaves the same 600 by 400 and hence the same 4 px shadow.
    popup.quitButtonInset = { 20.0f, 20.0f };
    popup.setBoundsFloat (100.0f, 100.0f, 620.0f, 420.0f);

    const auto& quit = *popup.getQuitButton();
    EXPECT_GE (quit.getX(), 0);
    EXPECT_GE (quit.getY(), 0);
    EXPECT_LE (quit.getRight(), popup.getWidth());
    EXPECT_FLOAT_EQ (popup.shadowWidth, 4.0f);
}

TEST (KXPopupWindow, WithoutAParentButtonSizesStayAndNoQuitButtonIsPlaced)
{
    KXPopupWindow popup;
    // With no parent to measure against, the layout leaves both button sizes at 1 and gives the
    // quit button no area.
    popup.setBoundsFloat (0.0f, 0.0f, 300.0f, 200.0f);
    EXPECT_FLOAT_EQ (popup.buttonHeight, 1.0f);
    EXPECT_FLOAT_EQ (popup.buttonWidth, 1.0f);
    EXPECT_TRUE (popup.getQuitButton()->getBounds().isEmpty());
}

TEST (KXPopupWindow, QuitButtonHidesTheWindowThenReportsTheClose)
{
    juce::Component parent;
    parent.setSize (1000, 1000);
    KXPopupWindow popup;
    parent.addAndMakeVisible (popup);
    popup.setBoundsFloat (100.0f, 100.0f, 600.0f, 400.0f);

    // Starts as true so that the test also fails if onWindowClose is not called at all.
    bool visibleWhenClosed = true;
    popup.onWindowClose = [&] { visibleWhenClosed = popup.isVisible(); };
    popup.getQuitButton()->triggerClick();
    // triggerClick() only posts a message; without this loop the click would not have happened by
    // the time of the checks.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_FALSE (popup.isVisible());
    EXPECT_FALSE (visibleWhenClosed);

    // A replacement quit button is owned, wired and named the same way.
    auto* replacement = new PopupQuitButton();
    popup.setQuitButton (replacement);
    EXPECT_EQ (popup.getQuitButton(), replacement);
    EXPECT_EQ (replacement->getParentComponent(), &popup);
    EXPECT_EQ (replacement->getName(), "Close");
}

TEST (KXPopupWindow, PanelAndVeilPixels)
{
    juce::Component parent;
    parent.setSize (1000, 1000);
    KXPopupWindow popup;
    // Keeps the logo from covering the pixel sampled in the middle of the panel.
    popup.drawLogo = false;
    parent.addAndMakeVisible (popup);
    popup.setBoundsFloat (100.0f, 100.0f, 600.0f, 400.0f);

    const auto snapshot = widget_test::snapshotOf (popup);
    EXPECT_EQ (snapshot.getPixelAt (300, 200), juce::Colour (PopupColors()[0]));

    OpalineBackgroundVeil veil;
    veil.setBoundsFloat (0.0f, 0.0f, 100.0f, 100.0f);
    // 204 of 255 is an opacity of 80 %.
    EXPECT_EQ (widget_test::snapshotOf (veil).getPixelAt (50, 50).getAlpha(), 204);
}

TEST (KXPopupButton, TypesSelectTheirColourSets)
{
    // A type's five colours lie next to each other in the palette, in the order active, normal,
    // disabled, text, disabled text. Destructive starts at 20, for example, so its normal fill is
    // entry 21 and its disabled text is entry 24.
    const PopupColors colours;
    const struct
    {
        PopupButtonType type;
        int first;
    } cases[] = { { PopupButtonType::standard, 10 }, { PopupButtonType::primary, 15 }, { PopupButtonType::destructive, 20 } };

    for (const auto& c : cases)
    {
        KXPopupButton button ("x", c.type);
        EXPECT_EQ (button.activeFillColour, colours[c.first]);
        EXPECT_EQ (button.normalFillColour, colours[c.first + 1]);
        EXPECT_EQ (button.disabledFillColour, colours[c.first + 2]);
        EXPECT_EQ (button.textColour, colours[c.first + 3]);
        EXPECT_EQ (button.disabledTextColour, colours[c.first + 4]);
    }

    // A value outside the enum selects no set, so the fill keeps the default, fully transparent
    // colour.
    KXPopupButton unknown ("x", (PopupButtonType) 7);
    EXPECT_EQ (unknown.normalFillColour, juce::Colour());

    KXPopupButton destructive ("YES, DELETE", PopupButtonType::destructive);
    EXPECT_EQ (destructive.getName(), "YES, DELETE");
    destructive.resetStandardStyle();
    EXPECT_EQ (destructive.type, PopupButtonType::standard);
    EXPECT_EQ (destructive.normalFillColour, colours[11]);
}

TEST (KXPopupButton, FaceSinksWhilePressedAndShowsItsFill)
{
    KXPopupButton button ("Cancel", PopupButtonType::destructive);
    button.setBoundsFloat (0.0f, 0.0f, 200.0f, 50.0f);

    const auto idle = widget_test::snapshotOf (button);
    // The sample at x = 5 is near the left edge, clear of the caption.
    EXPECT_EQ (idle.getPixelAt (5, 10), PopupColors()[21]);
    EXPECT_FLOAT_EQ (button.faceBounds.getY(), 0.0f);

    button.setEnabled (false);
    EXPECT_EQ (widget_test::snapshotOf (button).getPixelAt (5, 10), PopupColors()[22]);

    juce::Image image (juce::Image::ARGB, 200, 50, true);
    juce::Graphics g (image);
    // Has to come before painting, or the disabled fill would be drawn. paintButton() is called
    // directly with its last argument, the pressed state, set to true, because a snapshot would
    // paint the button as it really is, not pressed.
    button.setEnabled (true);
    button.paintButton (g, false, true);
    // Painting updates faceBounds, so it is read after the paint: the face has moved down by 1.5
    // px from 0.
    EXPECT_FLOAT_EQ (button.faceBounds.getY(), 1.5f);
    EXPECT_EQ (image.getPixelAt (5, 10), PopupColors()[20]);
}

TEST (PopupWrapper, ContentTakesABandAtTheBottom)
{
    auto content = std::make_unique<FloatPrecisionComponent>();
    // The wrapper takes ownership in the next line; this plain pointer stays valid as long as the
    // wrapper keeps the content.
    auto* contentPtr = content.get();
    PopupWrapper wrapper (std::move (content));
    wrapper.setBoundsFloat (0.0f, 0.0f, 500.0f, 300.0f);

    EXPECT_EQ (contentPtr->getBounds(), juce::Rectangle<int> (0, 250, 500, 50));
    EXPECT_FALSE (wrapper.drawLogo);

    // This point lies inside the band from y = 250 to 300. The content paints nothing there, so
    // the colour comes from the wrapper's panel, and the pixel turns transparent once drawPanel is
    // off.
    EXPECT_EQ (widget_test::snapshotOf (wrapper).getPixelAt (250, 275), PopupColors()[0]);
    wrapper.drawPanel = false;
    EXPECT_EQ (widget_test::snapshotOf (wrapper).getPixelAt (250, 275).getAlpha(), 0);

    int closes = 0;
    wrapper.onWindowClose = [&] { ++closes; };
    // A press at y = 100, above the content, closes the wrapper during the call, with no message
    // loop needed.
    wrapper.mouseDown (widget_test::mouseEventOn (wrapper, { 250.0f, 100.0f }));
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (wrapper.isVisible());
}

TEST (OrbdialInfoPopupWindow, ShowsTheMessageAndClosesWithOK)
{
    juce::Component parent;
    parent.setSize (1000, 1000);
    OrbdialInfoPopupWindow popup ("The file could not be read.");
    parent.addAndMakeVisible (popup);
    popup.setBoundsFloat (200.0f, 200.0f, 600.0f, 400.0f);

    EXPECT_FALSE (popup.drawLogo);
    EXPECT_FALSE (popup.getQuitButton()->isVisible());
    EXPECT_EQ (popup.messageLabel.getText(), "The file could not be read.");
    EXPECT_EQ (popup.messageLabel.getName(), "_label");
    EXPECT_EQ (popup.okButton.caption, "OK");
    // Centred across the window: (600 - 260) / 2 = 170. The 260 by 52 size is the one the worked
    // example gets from a parent 1000 px high.
    EXPECT_EQ (popup.okButton.getBounds(), juce::Rectangle<int> (170, 254, 260, 52));
    EXPECT_EQ (popup.messageLabel.getBounds(), juce::Rectangle<int> (0, 96, 600, 48));

    int closes = 0;
    popup.onWindowClose = [&] { ++closes; };
    popup.okButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (popup.isVisible());
}

// The reason under the message is never cut with an ellipsis: a long one is set smaller.
TEST (OrbdialInfoPopupWindow, ShowsTheWholeReasonAtAnySize)
{
    const juce::String reasons[] = {
        "It is not an audio file in a format the plug-in reads (WAV, AIFF, FLAC and Ogg Vorbis).",
        "It is a WAV file of 64-bit floating-point samples, which the plug-in does not read (it reads 8- to 32-bit integer and "
        "32-bit floating-point WAV, AIFF, FLAC and Ogg Vorbis).",
        "Its header is damaged: it gives 22369.6 seconds of audio, but the file holds only 0.1 seconds.",
    };
    // All three sizes have the same 3:2 shape, at 1, 0.6 and 2 times the first, so they test the
    // scaling of the text and not a change of layout.
    const juce::Rectangle<float> sizes[] = { { 600.0f, 400.0f }, { 360.0f, 240.0f }, { 1200.0f, 800.0f } };

    juce::Component parent;
    parent.setSize (1400, 1000);

    for (const auto& size : sizes)
    {
        for (const auto& reason : reasons)
        {
            SCOPED_TRACE (size.toString() + ": " + reason);
            // A new popup for each pair, so that a font made smaller for one reason cannot carry
            // over to the next.
            OrbdialInfoPopupWindow popup ("Unsupported file type");
            parent.addAndMakeVisible (popup);
            popup.setBoundsFloat (0.0f, 0.0f, size.getWidth(), size.getHeight());
            popup.setMessage ("Unsupported file type", reason);

            const auto& detail = popup.detailLabel;
            EXPECT_TRUE (OrbdialInfoPopupWindow::showsWholeText (detail, detail.getFont()));
            EXPECT_LE (detail.getBottom(), popup.okButton.getY()); // above the button, not under it
            // The text may shrink to fit, but not below a height of 6.
            EXPECT_GE (detail.getFont().getHeight(), 6.0f);
        }
    }
}

TEST (KXPopupTextEditor, RefusesThe35thCharacter)
{
    KXPopupTextEditor editor (false);
    // One insertion of 40 characters is cut to the limit; it is not refused as a whole.
    editor.insertTextAtCaret (juce::String::repeatedString ("a", 40));
    EXPECT_EQ (editor.getText().length(), KXPopupTextEditor::maximumLength);
    EXPECT_EQ (editor.getJustificationType(), juce::Justification::centred);
    // In JUCE a password character of 0 means that the text is shown as typed.
    EXPECT_EQ (editor.getPasswordCharacter(), 0u);

    KXPopupTextEditor password (true);
    EXPECT_EQ (password.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
    EXPECT_EQ (password.findColour (juce::TextEditor::backgroundColourId), PopupColors()[4]);
}

TEST (KXPopupTextEditor, LookAndFeelDrawsABlackFaceWithoutOutline)
{
    KXPopupTextEditorLookAndFeel lookAndFeel;
    KXPopupTextEditor editor (false);
    // The look-and-feel is declared before the editor so that it outlives it, and the test
    // detaches it at the end, since JUCE expects no component to use one that is being destroyed.
    editor.setLookAndFeel (&lookAndFeel);
    editor.setBoundsFloat (0.0f, 0.0f, 200.0f, 40.0f);

    const auto snapshot = widget_test::snapshotOf (editor);
    // Two pixels below the top edge, where an outline would show if one were drawn.
    EXPECT_EQ (snapshot.getPixelAt (100, 2), juce::Colours::black);
    EXPECT_LT (snapshot.getPixelAt (0, 0).getAlpha(), 128); // rounded corner
    editor.setLookAndFeel (nullptr);
}
