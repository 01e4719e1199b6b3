// Scenes of the widget kit's controls in their states: one sheet per control, its states side by
// side with a caption under each, on the editor's dark panel.
#include "ScreenshotScenes.h"

#include "KX_core/value_popups/KXPopupLabelKnob.h"
#include "KX_core/value_popups/PopupLabelAttachment.h"
#include "Tonewick_core/look_and_feel/KnobLookAndFeels.h"
#include "Tonewick_core/widgets/CabIrMenu.h"
#include "Tonewick_core/widgets/CabMenuButton.h"
#include "Tonewick_core/widgets/CustomIrDropdownItem.h"
#include "Tonewick_core/widgets/HorizontalFader.h"
#include "Tonewick_core/widgets/LevelMeter.h"
#include "Tonewick_core/widgets/MenuButton.h"
#include "Tonewick_core/widgets/MicSelectorComboBox.h"
#include "Tonewick_core/widgets/MicSelectorLookAndFeel.h"
#include "Tonewick_core/widgets/OrbdialToggleButtons.h"

#include <cmath>

namespace
{
const juce::Colour panelBackground (0xff13100f);

/** The dark panel a control sits on in the editor. */
struct Stage : juce::Component
{
    Stage (int width, int height) { setSize (width, height); }
    // Paints the whole area, so the transparent parts of a control show the panel colour in the
    // snapshot.
    void paint (juce::Graphics& g) override { g.fillAll (panelBackground); }
};

/** A row of captioned renders of one control, at a pixel density. */
class Sheet
{
public:
    explicit Sheet (float pixelScale) : scale (pixelScale) {}

    // Renders at once and keeps only the pixels. The stage and its controls may be destroyed
    // afterwards, but every state has to be set before this call.
    void add (const juce::String& caption, juce::Component& stage)
    {
        // The snapshot is clipped to the stage, so whatever a control draws outside it is lost. A
        // 90 by 40 stage at scale 2 gives 180 by 80 pixels.
        shots.push_back ({ caption, stage.createComponentSnapshot (stage.getLocalBounds(), true, scale) });
    }

    // Lays the shots out from left to right, with the tallest one deciding the height. Two 90 by
    // 40 shots at scale 1 have a gap of 10, so the width is 10 + 100 + 100 = 210 and the height is
    // 40 + 40 = 80.
    juce::Image image() const
    {
        const int gap = juce::roundToInt (10.0f * scale);
        int width = gap, height = 0;
        for (auto& shot : shots)
        {
            width += shot.image.getWidth() + gap;
            height = juce::jmax (height, shot.image.getHeight());
        }

        // The four extra gaps are one above the shots, half a gap before the caption, two for the
        // caption and half a gap below it.
        juce::Image sheet (juce::Image::RGB, width, height + 4 * gap, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff2a2623));
        g.setFont (juce::Font (11.0f * scale));
        int x = gap;

        for (auto& shot : shots)
        {
            g.drawImageAt (shot.image, x, gap);
            g.setColour (juce::Colour (0xffc8c8c8));
            // The caption gets only the width of its own shot and is cut with an ellipsis if it
            // needs more, so it can't run into its neighbour.
            g.drawText (shot.caption, x, height + gap + gap / 2, shot.image.getWidth(), 2 * gap, juce::Justification::centredTop, true);
            x += shot.image.getWidth() + gap;
        }

        return sheet;
    }

private:
    struct Shot
    {
        juce::String caption;
        juce::Image image;
    };
    // Pixels per logical unit. Shots, gaps and caption font all use it, which keeps the
    // proportions of the sheet the same at every density.
    float scale;
    std::vector<Shot> shots;
};

juce::Image renderValueLabels (float scale)
{
    Sheet sheet (scale);
    const std::tuple<const char*, float, bool, juce::Colour> cases[] = {
        { "4.65, one decimal", 4.65f, true, juce::Colour (0xff5e5e5e) },
        { "0.999, two decimals", 0.999f, true, juce::Colour (0xff5e5e5e) },
        { "-12.04 dB, no outline", -12.04f, false, juce::Colours::transparentBlack },
    };

    for (auto& [caption, value, outline, outlineColour] : cases)
    {
        Stage stage (90, 40);
        KXSliderValueLabel label (juce::Colour (0xffe6e6e6), juce::Colour (0xff27282b), outlineColour, 0.75f);
        stage.addAndMakeVisible (label);
        label.setBoundsFloat (8.0f, 6.0f, 74.0f, 28.0f);
        // The caption is also an input: the word "two" in it selects two decimals, so rewording a
        // caption can change what is drawn.
        label.numDecimals = juce::String (caption).contains ("two") ? 2 : 1;
        label.stripTrailingZero = false;
        label.drawOutline = outline;
        // The case without an outline is also the one that shows a unit, so its single flag
        // switches both.
        if (! outline)
            label.suffix = " dB";
        label.setValue (value);
        sheet.add (caption, stage);
    }

    return sheet.image();
}

juce::Image renderKnobWithLabel (float scale)
{
    Sheet sheet (scale);
    // Lives outside the loop because each knob in turn borrows it and it has to outlast them.
    UnipolarKnobLookAndFeel knobLook { TonewickColors() };

    for (auto [caption, value, showLabel] : { std::tuple { "resting", 3.0, false }, std::tuple { "dragged, value shown", 7.35, true } })
    {
        Stage stage (140, 150);
        KXPopupLabelKnob knob ("Gain");
        KXSliderValueLabel label (juce::Colour (0xffe6e6e6), juce::Colour (0xff27282b), juce::Colour (0xff5e5e5e), 0.75f);
        stage.addAndMakeVisible (knob);
        // Added without being made visible, so the resting knob is drawn without its label.
        stage.addChildComponent (label);
        knob.valueLabel = &label;
        knob.setRange (0.0, 10.0);
        knob.setLookAndFeel (&knobLook);
        knob.setBoundsFloat (30.0f, 60.0f, 80.0f, 80.0f);
        label.labelWidth = 56.0f;
        label.labelHeight = 26.0f;
        label.labelGap = 4.0f;
        label.numDecimals = 1;
        label.stripTrailingZero = false;
        knob.setValue (value, juce::dontSendNotification);
        if (showLabel)
        {
            // Nobody drags the knob here, so the label's text, position and visibility are set by
            // hand. This has to follow setValue, or the label would be filled before the knob has
            // its new value.
            knob.updateValueLabel();
            knob.placeValueLabel();
            label.setVisible (true);
        }
        sheet.add (caption, stage);
        // Detaches the shared look before the knob is destroyed. It comes after the snapshot,
        // which would otherwise be drawn with the default look.
        knob.setLookAndFeel (nullptr);
    }

    return sheet.image();
}

juce::Image renderFaders (float scale)
{
    Sheet sheet (scale);

    for (auto [caption, value, hover] : { std::tuple { "minimum", 0.0, false }, std::tuple { "middle, value shown", 0.5, false },
                                          std::tuple { "maximum, hovered", 1.0, true } })
    {
        Stage stage (240, 70);
        HorizontalFader fader ("Input");
        KXSliderValueLabel label (juce::Colour (0xffc8c8c8), juce::Colour (0xff13100f).withAlpha (0.9f), juce::Colours::transparentBlack, 0.75f);
        stage.addAndMakeVisible (fader);
        stage.addChildComponent (label);
        fader.valueLabel = &label;
        fader.setRange (-24.0, 12.0);
        fader.setBoundsFloat (10.0f, 40.0f, 220.0f, 22.0f);
        label.labelWidth = 76.0f;
        label.labelHeight = 24.0f;
        label.labelGap = 4.0f;
        label.numDecimals = 1;
        label.stripTrailingZero = false;
        label.suffix = " dB";
        // The table holds positions along the track, not decibels, so the range must be set first.
        // On a linear range from -24 to 12, the position 0.5 is -24 + 0.5 * 36 = -6 dB.
        fader.setValue (fader.proportionOfLengthToValue (value), juce::dontSendNotification);
        // No mouse is over the fader, so the hover picture is put in place of the normal handle
        // directly.
        if (hover)
            fader.handleImage = fader.hoverHandleImage;
        // Only the caption of the middle case contains "value", so only that fader shows its
        // label. A new caption with this word would show one too.
        if (juce::String (caption).contains ("value"))
        {
            fader.updateValueLabel();
            fader.placeValueLabel();
            label.setVisible (true);
        }
        sheet.add (caption, stage);
    }

    return sheet.image();
}

juce::Image renderMeters (float scale)
{
    Sheet sheet (scale);
    // After the caption and the level in decibels come the flags for clipped, active and gloss.
    // The inactive case still has a level of -6 dB, so it shows what the meter draws when
    // showLevel is off despite a signal.
    const std::tuple<const char*, float, bool, bool, bool> cases[] = {
        { "-60 dB", -60.0f, false, true, false }, { "-20 dB", -20.0f, false, true, false }, { "-6 dB", -6.0f, false, true, false },
        { "0 dB", 0.0f, false, true, false },     { "+3 dB, clipped", 3.0f, true, true, false },
        { "-12 dB, gloss", -12.0f, false, true, true }, { "inactive", -6.0f, false, false, false },
    };

    for (auto& [caption, decibels, clipped, active, gloss] : cases)
    {
        Stage stage (170, 24);
        LevelMeter<TonewickColors> meter (true);
        stage.addAndMakeVisible (meter);
        meter.setBoundsFloat (5.0f, 7.0f, 160.0f, 10.0f);
        // The meter takes a linear gain: -20 dB becomes 0.1, 0 dB becomes 1, and +3 dB becomes
        // about 1.41, above full scale.
        meter.level = std::pow (10.0f, decibels / 20.0f);
        meter.clipped = clipped;
        meter.showLevel = active;
        meter.drawGloss = gloss;
        sheet.add (caption, stage);
    }

    return sheet.image();
}

juce::Image renderCabButton (float scale)
{
    Sheet sheet (scale);
    // The position in this list is the cabState value passed to the button, so the order carries
    // meaning: index 1 is "cab off" and index 2 is "custom IR".
    const char* names[] = { "first cab", "cab off", "custom IR", "second cab", "third cab" };

    // Each state is drawn twice, plain and then hovered, which puts the pairs side by side and
    // gives ten shots.
    for (int state = 0; state < 5; ++state)
        for (bool hovered : { false, true })
        {
            Stage stage (70, 70);
            CabMenuButton button;
            stage.addAndMakeVisible (button);
            button.setBoundsFloat (5.0f, 5.0f, 60.0f, 60.0f);
            button.cabState = state;
            button.isHovered = hovered;
            sheet.add (juce::String (names[state]) + (hovered ? ", hover" : ""), stage);
        }

    return sheet.image();
}

juce::Image renderToggles (float scale)
{
    Sheet sheet (scale);

    for (auto [caption, notify, down] : { std::tuple { "menu", false, false }, std::tuple { "menu, hovered", false, true },
                                          std::tuple { "menu, news", true, false } })
    {
        Stage stage (60, 60);
        MenuButton<TonewickColors> button;
        stage.addAndMakeVisible (button);
        button.setBoundsFloat (10.0f, 10.0f, 40.0f, 40.0f);
        button.showNotification = notify;
        // Despite its name, the flag selects the hovered state, not the pressed one.
        if (down)
            button.setState (juce::Button::buttonOver);
        sheet.add (caption, stage);
    }

    for (bool on : { true, false })
    {
        Stage stage (60, 90);
        SilverSwitchButton<TonewickColors> toggle ("Switch1_Up", "Switch1_Down");
        stage.addAndMakeVisible (toggle);
        toggle.setBoundsFloat (10.0f, 5.0f, 40.0f, 80.0f);
        toggle.setToggleState (on, juce::dontSendNotification);
        sheet.add (on ? "switch up (on)" : "switch down (off)", stage);
    }

    return sheet.image();
}

juce::Image renderCabinetPanel (float scale)
{
    Sheet sheet (scale);

    for (auto [caption, cabs, selected] : { std::tuple { "3 cabs, Matched", 3, 0 }, std::tuple { "3 cabs, no cab (logo dimmed)", 3, 1 },
                                            std::tuple { "1 cab", 1, 0 } })
    {
        // The height is the panel's own plus a margin of 5 above and below: 157 + 10 = 167 for
        // three cabs and 79 + 10 = 89 for one. The panel bounds below have to change with it.
        Stage stage (380, cabs == 3 ? 167 : 89);
        CabIRDropDownMenu<TonewickColors> panel (cabs);
        stage.addAndMakeVisible (panel);
        panel.setBoundsFloat (5.0f, 5.0f, 370.0f, cabs == 3 ? 157.0f : 79.0f);
        panel.cornerRadius = 4.0f;
        // Setting a public field starts no layout by itself, so one is run by hand after the
        // radius changes.
        panel.resized();
        panel.selectedCabIndex = selected;
        // A selected index of 1 leaves the buttons as they were constructed, so in that case no
        // cab is switched on here.
        if (selected == 0)
            panel.cabButtons[0]->setToggleState (true, juce::dontSendNotification);
        sheet.add (caption, stage);
    }

    for (bool on : { false, true })
    {
        Stage stage (380, 36);
        CustomIrDropdownItem<TonewickColors> row ("Custom IR");
        stage.addAndMakeVisible (row);
        row.setBoundsFloat (5.0f, 5.0f, 370.0f, 26.0f);
        row.irButton.setButtonText ("Celestion_V30_SM57_Cap_Edge_Long_Name_Take_2.wav");
        row.irButton.setToggleState (on, juce::dontSendNotification);
        // The playing row needs both the toggle state and this callback to say that custom IR mode
        // is on. The other row keeps the callback it was built with.
        if (on)
            row.irButton.isCustomIrModeOn = [] { return true; };
        sheet.add (on ? "custom IR row, playing" : "custom IR row", stage);
    }

    return sheet.image();
}

/** The cabinet drop-down open in an editor-sized area, after a file was chosen. */
juce::Image renderOpenMenu (float scale, bool withFilesOpen)
{
    struct Editor : Stage
    {
        Editor() : Stage (1000, 560) {}
    } editor;

    MicSelectorLookAndFeel<TonewickColors> lf;
    // No real editor stands behind the menu, so these callbacks supply its size. They repeat the
    // 1000 by 560 of the stage and have to change with it.
    lf.getEditorWidth = [] { return 1000; };
    lf.getEditorHeight = [] { return 560; };
    lf.hasMenuPosition = true;
    lf.menuYFraction = 0.1f;

    CabMenuButton cabButton;
    VellumMicSelectorCombobox<TonewickColors> box;
    editor.addAndMakeVisible (cabButton);
    editor.addAndMakeVisible (box);
    cabButton.setBoundsFloat (900.0f, 12.0f, 40.0f, 40.0f);
    box.setLookAndFeel (&lf);
    box.setOpaque (false);
    box.getEditorWidth = [] { return 1000; };
    box.getNumberOfCabs = [] { return 3; };
    box.setBounds (900, 12, 40, 40);

    // The menu shows this panel, its noCabButton and the row below as they are, not as copies, so
    // all of them must stay alive while the popup is open.
    CabIRDropDownMenu<TonewickColors> panel (3);
    panel.cornerRadius = 4.0f;
    CustomIrDropdownItem<TonewickColors> row ("Custom IR");
    row.irButton.setButtonText ("Dark.wav");
    juce::PopupMenu files;
    // Item ids are shared by the whole menu: 1 to 3 are the custom items and 4 to 6 the files, so
    // the folder's ids must not overlap the others.
    files.addItem (4, "Bright.wav");
    files.addItem (5, "Dark.wav*");
    files.addItem (6, "Room_Ribbon_Far_Mic_Blend_With_A_Long_Name.wav");
    box.addCustomItem (1, panel, "Dropdown", false, 0.1f);
    box.getRootMenu()->addSubMenu ("My IRs", files);
    box.addCustomItem (2, row, "Custom IR", false, 0.1f);
    box.getRootMenu()->addSectionHeader ("SEPARATOR");
    box.addCustomItem (3, panel.noCabButton, "No Cab", false, 0.1f);
    // Starts with Dark.wav, the name the row's button shows. The files have to be in the menu by
    // now, because the id is looked up among its items.
    box.setSelectedId (5, juce::dontSendNotification);

    Sheet sheet (scale);
    // The popup opens inside the editor component, so a snapshot of the editor includes it. It has
    // to be open before the sheet takes its shot.
    box.showPopup();

    if (withFilesOpen)
    {
        box.getInEditorMenu()->openSubMenu (1);
        // Chooses Bright.wav by its id while Dark.wav is selected, so the shot shows the state
        // after the change and not the initial one.
        box.getInEditorMenu()->triggerItem (4);
        sheet.add ("folder open, Bright.wav chosen: the tick moved, the menu stays open", editor);
    }
    else
    {
        sheet.add ("menu open", editor);
    }

    // Closes the menu while the panel and the row still exist. Both are declared after the box and
    // so are destroyed before it.
    box.hidePopup();
    box.setLookAndFeel (nullptr);
    return sheet.image();
}
/** A scene drawn from a sheet rendered at the density it is painted at, so it stays crisp. */
class SheetPage : public juce::Component
{
public:
    explicit SheetPage (std::function<juce::Image (float)> renderSheet) : renderAt (std::move (renderSheet))
    {
        // This first render only measures the page and is then dropped. The sheet function runs
        // again when painting, so it must be repeatable and give the same layout each time.
        const auto logical = renderAt (1.0f);
        setSize (logical.getWidth(), logical.getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        // The sheet is kept between paints and rendered again only when the density changes. The
        // first paint always renders, since no image is held yet.
        if (! sheet.isValid() || ! juce::approximatelyEqual (scale, renderedScale))
        {
            sheet = renderAt (scale);
            renderedScale = scale;
        }

        // Maps the denser image back onto the logical size: a 210 by 80 page at scale 2 draws a
        // 420 by 160 sheet. Stretching also absorbs the pixel or so that rounding can add or
        // remove at fractional scales.
        g.drawImage (sheet, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

private:
    std::function<juce::Image (float)> renderAt;
    juce::Image sheet;
    float renderedScale = 0.0f;
};

using screenshots::SceneRegistration;

SceneRegistration page (const char* path, std::function<juce::Image (float)> renderSheet)
{
    // The factory holds its own copy of the render function, so it stays valid after this call
    // returns and each page it makes is independent. No image is rendered here.
    return SceneRegistration (path, [renderSheet] { return std::make_unique<SheetPage> (renderSheet); });
}

// Constructing these objects during static initialisation is what registers the scenes; nothing
// refers to them by name. A new sheet needs a render function and a line here with its own output
// path.
const SceneRegistration valueLabels = page ("kit/value-labels.png", renderValueLabels);
const SceneRegistration knob = page ("kit/popup-label-knob.png", renderKnobWithLabel);
const SceneRegistration faders = page ("kit/horizontal-fader.png", renderFaders);
const SceneRegistration meters = page ("kit/level-meter.png", renderMeters);
const SceneRegistration cabButton = page ("kit/cab-menu-button.png", renderCabButton);
const SceneRegistration toggles = page ("kit/toggles.png", renderToggles);
const SceneRegistration cabinetPanel = page ("kit/cabinet-panel.png", renderCabinetPanel);
// renderOpenMenu takes a second argument, so a lambda fixes it to match the signature that page
// expects. The two scenes differ only in that flag.
const SceneRegistration menuOpen = page ("kit/cabinet-menu-open.png", [] (float scale) { return renderOpenMenu (scale, false); });
const SceneRegistration menuFiles = page ("kit/cabinet-menu-files.png", [] (float scale) { return renderOpenMenu (scale, true); });
} // namespace
