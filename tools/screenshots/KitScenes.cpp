// The widget kit's pages: one picture per look-and-feel and one of the pop-up windows, each on
// the product's dark panel, drawn by the look-and-feel itself in every state a user meets.
#include "ScreenshotScenes.h"

#include "KX_core/look_and_feel/KXSettingsLookAndFeel.h"
#include "KX_core/popups/KXPopupTextEditor.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "Tonewick_core/look_and_feel/BaseLookAndFeel.h"
#include "Tonewick_core/look_and_feel/KnobLookAndFeels.h"
#include "Tonewick_core/popups/OrbdialInfoPopupWindow.h"

namespace
{
using screenshots::SceneRegistration;

const juce::Colour amber { 0xFFFFAA28 };

/** A page of the kit: the warm dark panel, a title and captioned sections. */
class KitPage : public juce::Component
{
public:
    // The size is fixed here because the pages place their content at absolute pixel positions
    // worked out for it.
    KitPage (juce::String pageTitle, int width, int height) : title (std::move (pageTitle)) { setSize (width, height); }

    // Background, frame and titles come first and drawContent() last, so a page draws over them.
    // Child components are painted after this method returns and so cover whatever drawContent()
    // put beneath them.
    void paint (juce::Graphics& g) override
    {
        const auto bounds = getLocalBounds().toFloat();
        // Both points share the centre x and the gradient is not radial, so the colour changes
        // only from top to bottom. fillAll() without a colour uses this fill.
        g.setGradientFill (juce::ColourGradient ((*colours)[4].brighter (0.18f), bounds.getCentreX(), bounds.getY(),
                                                 juce::Colour (0xFF0B0908), bounds.getCentreX(), bounds.getBottom(), false));
        g.fillAll();

        g.setColour (amber.withAlpha (0.55f));
        g.drawRect (bounds.reduced (6.0f), 1.0f);

        g.setColour (amber);
        g.setFont ((*fonts)[6].withHeight (22.0f));
        g.drawText (title.toUpperCase(), 28, 18, getWidth() - 56, 30, juce::Justification::centredLeft);

        g.setColour ((*colours)[74].withAlpha (0.5f));
        g.setFont ((*fonts)[3].withHeight (13.0f));
        // Uses the same rectangle as the title with the opposite justification, so both share one
        // row with a margin of 28 on either side. A very long title would run into this text.
        g.drawText ("Tonewick - Gemel  |  widget kit", 28, 18, getWidth() - 56, 30, juce::Justification::centredRight);

        drawContent (g);
    }

protected:
    // The hook for a page's own drawing. It is empty by default, so a page made of child
    // components alone need not override it.
    virtual void drawContent (juce::Graphics&) {}

    // The text takes 18 pixels from y and the line below it ends at y + 20.5, so content should
    // start lower than that. A caption at 70, for example, has its buttons at 100. The colour and
    // font stay changed afterwards, so callers set their own before drawing on.
    void caption (juce::Graphics& g, const juce::String& text, int x, int y, int width = 300)
    {
        g.setColour ((*colours)[74]);
        g.setFont ((*fonts)[9].withHeight (13.0f));
        g.drawText (text.toUpperCase(), x, y, width, 18, juce::Justification::centredLeft);
        g.setColour (amber.withAlpha (0.6f));
        g.fillRect ((float) x, (float) y + 19.0f, 28.0f, 1.5f);
    }

    void note (juce::Graphics& g, const juce::String& text, int x, int y, int width, juce::Justification j = juce::Justification::centred)
    {
        g.setColour ((*colours)[74].withAlpha (0.6f));
        g.setFont ((*fonts)[3].withHeight (12.0f));
        g.drawText (text, x, y, width, 16, j);
    }

    /** Runs draw with the origin moved to (x, y). */
    template <typename Draw>
    static void at (juce::Graphics& g, int x, int y, Draw&& draw)
    {
        // Restores the origin, and any colour or font that draw sets, when the function returns.
        // Without it the offsets of successive calls would add up.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (x, y);
        draw();
    }

    juce::String title;
    // One instance of the colours and one of the fonts is shared by all holders and lives as long
    // as one of them does.
    juce::SharedResourcePointer<TonewickColors> colours;
    juce::SharedResourcePointer<Fonts> fonts;
};

/** The widgets every look-and-feel page shows, drawn through the given look-and-feel. */
template <typename LookAndFeel>
class LookAndFeelPage : public KitPage
{
public:
    explicit LookAndFeelPage (juce::String pageTitle) : KitPage (std::move (pageTitle), 1000, 600)
    {
        // The children added below take this look-and-feel from their parent, so they need no call
        // of their own.
        setLookAndFeel (&lookAndFeel);

        // Ids count up from 1, because JUCE uses 0 for no selection. Selecting id 1 therefore
        // shows "Matched Cab".
        cabinets.addItemList ({ "Matched Cab", "Alt Cab", "Big Cab", "No Cab", "Load IR..." }, 1);
        cabinets.setSelectedId (1, juce::dontSendNotification);
        cabinets.setBounds (40, 360, 250, 36);
        addAndMakeVisible (cabinets);

        fileName.setText ("Crunch rhythm", false);
        fileName.setJustification (juce::Justification::centredLeft);
        fileName.setIndents (12, 0);
        fileName.setFont (lookAndFeel.getComboBoxFont (cabinets).withHeight (18.0f));
        fileName.setColour (juce::TextEditor::textColourId, juce::Colour (0xFFC8C8C8));
        fileName.setBounds (40, 450, 250, 36);
        addAndMakeVisible (fileName);
    }

    // The look-and-feel is a member and is destroyed before the Component base, which must not
    // still refer to it by then.
    ~LookAndFeelPage() override { setLookAndFeel (nullptr); }

protected:
    // Most widgets here are not children: a short-lived component supplies name, size and enabled
    // state, and the look-and-feel's drawing method is called directly. Hover and press are passed
    // as flags, so no mouse is needed.
    void drawContent (juce::Graphics& g) override
    {
        caption (g, "Text buttons: at rest, hovered, pressed", 40, 70, 400);
        const char* names[] = { "Settings", "Gate Settings", "About" };
        for (int i = 0; i < 3; ++i)
        {
            juce::TextButton button (names[i]);
            button.setSize (150, 40);
            // The index doubles as the state: 0 is at rest, 1 is hovered, 2 is pressed. The
            // buttons start at x = 40, 210 and 380.
            at (g, 40 + i * 170, 100, [&] { lookAndFeel.drawButtonBackground (g, button, {}, i == 1, i == 2); });
        }

        caption (g, "Toggles: at rest, hovered, disabled", 40, 165, 400);
        const char* toggles[] = { "Mono", "Stereo", "Normal (low CPU)" };
        for (int i = 0; i < 3; ++i)
        {
            juce::ToggleButton toggle (toggles[i]);
            // The third label is longer and gets 190 pixels in place of 150; being the last in its
            // row, it pushes nothing aside.
            toggle.setSize (i == 2 ? 190 : 150, 36);
            toggle.setEnabled (i != 2);
            at (g, 40 + i * 170, 195, [&] { lookAndFeel.drawToggleButton (g, toggle, i == 1, false); });
        }

        caption (g, "Ticks", 40, 255);
        const char* ticks[] = { "Value popups", "Tooltips" };
        for (int i = 0; i < 2; ++i)
        {
            // Only fills the component argument of drawTickBox. Whether the box is ticked comes
            // from the i == 0 argument, not from this button's toggle state.
            juce::ToggleButton owner;
            lookAndFeel.drawTickBox (g, owner, 40.0f + (float) i * 170.0f, 285.0f, 26.0f, 26.0f, i == 0, true, false, false);
            g.setColour (juce::Colour (0xFFC8C8C8));
            g.setFont ((*fonts)[2].withHeight (15.0f));
            g.drawText (ticks[i], 74 + i * 170, 285, 120, 26, juce::Justification::centredLeft);
        }

        // Only the captions are drawn here. The combo box and the text field are real children at
        // y = 360 and 450, each 30 below its caption, and paint themselves afterwards.
        caption (g, "Combo box", 40, 330);
        caption (g, "Text field", 40, 420);

        // The caption and the items are members so that a derived page can replace them in its
        // constructor, before the first paint.
        caption (g, menuCaption, 580, 70, 380);
        const auto& items = menuItems;
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // The menu's shadow, offset by 4 pixels each way. Its height is six rows of 34, or 204,
        // and has to change with the number of items.
        g.fillRect (584, 104, 300, 6 * 34);
        // A menu draws each item in the item's own coordinates.
        for (int i = 0; i < 6; ++i)
            at (g, 580, 100 + i * 34, [&] {
                // The fixed flags say that the row is no separator, is active and has no submenu.
                // The text goes in unchanged, including a "_category" ending, so how such a row
                // looks is up to the look-and-feel.
                lookAndFeel.drawPopupMenuItem (g, { 0, 0, 300, 34 }, false, true, items[i].highlighted, items[i].ticked, false,
                                               items[i].text, {}, nullptr, nullptr);
            });

        caption (g, "Input level meter: silence, half, full", 580, 340, 380);
        const float levels[] = { 0.0f, 0.5f, 1.0f };
        for (int i = 0; i < 3; ++i)
        {
            at (g, 580, 375 + i * 36, [&] { lookAndFeel.drawLevelMeter (g, 300, 18, levels[i]); });
            // The note is 16 high and the meter 18, so starting one pixel lower centres it on the
            // meter.
            note (g, juce::String (juce::roundToInt (levels[i] * 100.0f)) + " %", 890, 376 + i * 36, 60, juce::Justification::centredLeft);
        }
    }

    struct MenuItem
    {
        // Points at text it does not own; the string literals used for it live as long as the
        // program.
        const char* text;
        bool highlighted, ticked;
    };

    juce::String menuCaption { "Pop-up menu with category entries" };
    // Each entry gives text, highlighted and ticked, in that order. The drawing loop counts to
    // six, so a replacement has to fill all six entries.
    std::array<MenuItem, 6> menuItems { { { "Default preset", false, true }, { "Reset state", false, false }, { "Clean_category", true, false },
                                          { "Crunch_category", false, false }, { "Lead_category", false, false }, { "My Presets_category", false, false } } };

    // Declared before the two child widgets, so it is destroyed after them.
    LookAndFeel lookAndFeel;
    juce::ComboBox cabinets;
    juce::TextEditor fileName;
};

class SettingsPage : public LookAndFeelPage<KXSettingsLookAndFeel>
{
public:
    SettingsPage() : LookAndFeelPage ("Settings windows")
    {
        // The base constructor has already run, so these assignments replace its defaults;
        // drawContent() reads them only when the page is painted.
        menuCaption = "Pop-up menu: sample rate";
        menuItems = { { { "44100 Hz", false, false }, { "48000 Hz", false, true }, { "88200 Hz", false, false },
                        { "96000 Hz", true, false }, { "176400 Hz", false, false }, { "192000 Hz", false, false } } };

        const char* rows[] = { "Mono", "Stereo" };
        for (int i = 0; i < 2; ++i)
        {
            auto& tick = ticks[(size_t) i];
            tick.setName (rows[i]);
            // Buttons with the same non-zero group id under one parent exclude each other, so only
            // "Stereo", the second, is on.
            tick.setRadioGroupId (1);
            tick.setToggleState (i == 1, juce::dontSendNotification);
            addAndMakeVisible (tick);
            tick.setBoundsFloat (40.5f + (float) i * 170.0f, 530.5f, 22.0f, 22.0f);
        }
    }

protected:
    void drawContent (juce::Graphics& g) override
    {
        // Draws the sections shared with the other look-and-feel page; the lines after it only add
        // the caption and labels for the tick buttons.
        LookAndFeelPage::drawContent (g);
        caption (g, "Tick buttons of the settings page", 40, 500, 400);
        // Repeats the names given to the buttons in the constructor. The two lists must stay in
        // the same order, or a label would stand beside the wrong tick.
        const char* rows[] = { "Mono", "Stereo" };
        for (int i = 0; i < 2; ++i)
        {
            g.setColour (juce::Colour (0xFFC8C8C8));
            g.setFont ((*fonts)[2].withHeight (15.0f));
            g.drawText (rows[i], 72 + i * 170, 530, 120, 22, juce::Justification::centredLeft);
        }
    }

    std::array<KXSettingsTickToggleButton, 2> ticks;
};

class KnobPage : public KitPage
{
public:
    // The slider is never added to the page. It supplies the rotary angles and a component for the
    // drawing calls, and this one slider serves all fifteen knobs.
    KnobPage() : KitPage ("Vector knobs", 1000, 560)
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setSize (110, 110);
    }

    // The slider is declared first and so destroyed last, after the three look-and-feels. It has
    // to let go of the last one used before they are gone.
    ~KnobPage() override { slider.setLookAndFeel (nullptr); }

protected:
    void drawContent (juce::Graphics& g) override
    {
        const auto params = slider.getRotaryParameters();
        const float positions[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
        const char* rows[] = { "Unipolar: the room reverb", "Pan: the input pan, centred at twelve", "Generic: the family's knob" };
        juce::LookAndFeel_V4* lookAndFeels[] = { &unipolar, &pan, &generic };

        for (int row = 0; row < 3; ++row)
        {
            caption (g, rows[row], 40, 70 + row * 160, 500);
            slider.setLookAndFeel (lookAndFeels[row]); // the knob takes its colours from its look-and-feel

            for (int i = 0; i < 5; ++i)
            {
                const auto x = 40 + i * 185, y = 100 + row * 160;
                // The position is passed as a proportion of the way from the start angle to the
                // end angle, so 0.25 draws a quarter turn of the range while the slider's own
                // value stays as it was. The last column starts at x = 780 and ends at 890, inside
                // the page's 1000.
                at (g, x, y, [&] { lookAndFeels[row]->drawRotarySlider (g, 0, 0, 110, 110, positions[i], params.startAngleRadians, params.endAngleRadians, slider); });
                note (g, juce::String (juce::roundToInt (positions[i] * 100.0f)) + " %", x, y + 112, 110);
            }
        }
    }

    juce::Slider slider;
    UnipolarKnobLookAndFeel unipolar { TonewickColors() };
    PanknobLookAndFeel pan { TonewickColors() };
    GenericKnobLookAndFeel generic { TonewickColors() };
};

/** A stand-in of the editor behind the pop-ups: the panel with a few controls, dimmed by the veil. */
class PopupPage : public KitPage
{
public:
    // Children are painted in the order they are added: first the veil, over the controls from
    // drawContent(), then the two windows on top of it. Adding the veil later would dim the
    // windows too.
    PopupPage() : KitPage ("Pop-up windows", 1200, 760), info ("This file holds no audio.")
    {
        setLookAndFeel (&lookAndFeel);

        veil.rounded = false;
        addAndMakeVisible (veil);
        // Covers x from 7 to 1193 and y from 60 to 753, which leaves the page's title and its
        // frame undimmed.
        veil.setBoundsFloat (7.0f, 60.0f, 1186.0f, 693.0f);

        addAndMakeVisible (info);
        info.setBoundsFloat (40.0f, 150.0f, 520.0f, 340.0f);

        addAndMakeVisible (save);
        save.drawLogo = false;
        save.quitButtonInset = { 14.0f, 14.0f };
        save.setBoundsFloat (620.0f, 136.0f, 554.0f, 374.0f);

        editorLookAndFeel = std::make_unique<KXPopupTextEditorLookAndFeel>();
        // Set on the field itself, this takes precedence over the look-and-feel it would otherwise
        // get from its parents.
        fileName.setLookAndFeel (editorLookAndFeel.get());
        fileName.setText ("Crunch idea 3", false);
        save.addAndMakeVisible (fileName);
        for (auto* b : { &dontSave, &keep, &remove })
            save.addAndMakeVisible (*b);

        // Comes last because the layout is computed from the save window's content area, which
        // depends on its bounds and insets set above.
        placeSaveWindow();
    }

    ~PopupPage() override
    {
        fileName.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

protected:
    // Positions are relative to the save window, since the field and the buttons are its children.
    void placeSaveWindow()
    {
        const auto area = save.getContentArea();
        const auto h = save.buttonHeight, w = save.buttonWidth * 0.62f;
        fileName.setBoundsFloat (area.getX() + 60.0f, area.getY() + 150.0f, area.getWidth() - 120.0f, h);
        fileName.applyFontToAllText ((*popupFonts)[0].withHeight (0.5f * h));
        // The buttons' top edge lies 1.9 button heights above the bottom of the content area,
        // which leaves 0.9 of a height below them.
        const auto y = area.getY() + area.getHeight() - 1.9f * h;
        // Three buttons leave four equal gaps. With a content width of 500 and w = 100, the gap is
        // 50 and the buttons start at 50, 200 and 350 from the left edge of the area.
        const auto gap = (area.getWidth() - 3.0f * w) / 4.0f;
        dontSave.setBoundsFloat (area.getX() + gap, y, w, h);
        keep.setBoundsFloat (area.getX() + 2.0f * gap + w, y, w, h);
        remove.setBoundsFloat (area.getX() + 3.0f * gap + 2.0f * w, y, w, h);
    }

    void drawContent (juce::Graphics& g) override
    {
        // What the veil dims: a strip of the panel's controls.
        const char* labels[] = { "GAIN", "BASS", "MIDDLE", "TREBLE", "PRESENCE", "VOLUME" };
        for (int i = 0; i < 6; ++i)
        {
            const auto cx = 120.0f + (float) i * 190.0f, cy = 640.0f;
            g.setColour (juce::Colour (0xFF1C1815));
            g.fillEllipse (cx - 48.0f, cy - 48.0f, 96.0f, 96.0f);
            g.setColour (amber.withAlpha (0.8f));
            g.drawEllipse (cx - 48.0f, cy - 48.0f, 96.0f, 96.0f, 2.0f);
            // The pointer's angle is measured from straight up and grows clockwise. It goes from
            // -1.2 radians on the first knob to 1.3 on the last, so each one points a little
            // further right.
            g.drawLine (cx, cy, cx + 30.0f * std::sin (0.5f * (float) i - 1.2f), cy - 30.0f * std::cos (0.5f * (float) i - 1.2f), 4.0f);
            g.setFont ((*fonts)[9].withHeight (15.0f));
            g.drawText (labels[i], juce::Rectangle<float> (cx - 80.0f, cy + 54.0f, 160.0f, 20.0f), juce::Justification::centred);
        }

        g.setColour (juce::Colour (0xFFC8C8C8));
        g.setFont ((*popupFonts)[1].withHeight (20.0f));
        const auto area = save.getContentArea().translated ((float) save.getX(), (float) save.getY());
        juce::ignoreUnused (area);
    }

    // Text drawn in drawContent() would lie under the veil and the window, so the heading is
    // painted after the children, in the page's coordinates.
    void paintOverChildren (juce::Graphics& g) override
    {
        // The save window's heading, drawn over its panel as the recording pop-up does.
        const auto area = save.getBounds().toFloat().withTrimmedTop (save.quitButtonInset.top).withTrimmedRight (save.quitButtonInset.right);
        g.setColour (juce::Colour (0xFFE6E6E6));
        g.setFont ((*popupFonts)[1].withHeight (26.0f));
        // The height is cut to 110 before 50 is trimmed off the top, which leaves a band 60 high.
        // Swapping the two calls would give a band 110 high and move the heading down.
        g.drawText ("Save recording", area.withHeight (110.0f).withTrimmedTop (50.0f), juce::Justification::centred);
        g.setColour (juce::Colour (0xFF9A9A9A));
        g.setFont ((*popupFonts)[0].withHeight (16.0f));
        g.drawText ("File name", area.withTrimmedTop (112.0f).withHeight (24.0f), juce::Justification::centred);
    }

    BaseLookAndFeel<TonewickColors> lookAndFeel;
    OpalineBackgroundVeil veil;
    OrbdialInfoPopupWindow info;
    KXPopupWindow save;
    std::unique_ptr<KXPopupTextEditorLookAndFeel> editorLookAndFeel;
    KXPopupTextEditor fileName { false };
    KXPopupButton dontSave { "Don't save", PopupButtonType::standard };
    KXPopupButton keep { "Save", PopupButtonType::primary };
    KXPopupButton remove { "Yes, delete", PopupButtonType::destructive };
    juce::SharedResourcePointer<PopupFonts> popupFonts;
};

// The page is created when the lambda is called. During static initialisation only the path and
// the lambda are stored, so no component is built before JUCE is running.
const SceneRegistration basePage { "kit/base-look-and-feel.png",
                                   [] { return std::make_unique<LookAndFeelPage<BaseLookAndFeel<TonewickColors>>> ("Editor look-and-feel"); } };
const SceneRegistration settingsPage { "kit/settings-look-and-feel.png", [] { return std::make_unique<SettingsPage>(); } };
const SceneRegistration knobPage { "kit/knob-look-and-feels.png", [] { return std::make_unique<KnobPage>(); } };
const SceneRegistration popupPage { "kit/popup-windows.png", [] { return std::make_unique<PopupPage>(); } };
} // namespace
