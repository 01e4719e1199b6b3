/*
 * Paints the widgets from colours and fonts looked up by index in two shared tables. The
 * constructor registers some entries under JUCE colour ids, for components that find their colours
 * by id, while the draw methods look entries up as they paint. Corner radii, text heights and
 * insets are mostly fractions of the component's height, so the look scales with its size. Two
 * overrides are left empty so that JUCE's defaults add nothing to what the companion background
 * methods have painted.
 */
#pragma once

#include "KX_core/look_and_feel/LevelMeterSegments.h"
#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/theme/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The family editor's default look-and-feel: flat dark rounded buttons that show their component
    name, translucent toggles, square ticks, dark menus whose "..._category" items carry a chevron,
    combo boxes with a caret, black rounded text fields and a seven-segment level meter.
    Every colour and font comes from the shared tables, by entry. */
template <typename Scheme = TonewickColors>
class BaseLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The table pointers are declared last in the class but are still constructed before this body
    // runs, so colour() is usable here. setColour stores a copy: a table entry changed later would
    // reach the draw methods but not these ids until they are set again.
    BaseLookAndFeel()
    {
        setColour (juce::Label::textColourId, colour (74));
        setColour (juce::ListBox::backgroundColourId, colour (0));
        setColour (juce::ListBox::outlineColourId, colour (0));
        setColour (juce::ListBox::textColourId, colour (74));
        setColour (juce::ScrollBar::thumbColourId, colour (59));
        setColour (juce::ComboBox::textColourId, colour (74));
        setColour (juce::ResizableWindow::backgroundColourId, colour (0));
        setColour (juce::PopupMenu::backgroundColourId, colour (3));
    }

    ~BaseLookAndFeel() override = default;

    // Paints the label as well as the background, and takes it from the component name, so
    // changing the button text alone does not alter what is shown. Pressed wins over hovered. A
    // button 40 high gets a corner radius of 6 and text 22 high.
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down) override
    {
        const auto w = (float) button.getWidth(), h = (float) button.getHeight();
        g.setColour (colour (down ? 32 : (highlighted ? 33 : 34)));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.15f * h);

        g.setColour (colour (36));
        g.setFont (font (1).withHeight (0.55f * h));
        g.drawText (button.getName(), juce::Rectangle<int> (0, 0, (int) w, (int) h), juce::Justification::centred, true);
    }

    // Empty because drawButtonBackground has already drawn the label; the inherited version would
    // put the button text on top of it.
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    // Being disabled changes only the text colour; the background still follows the mouse state.
    // The 0.4 alpha replaces the entry's own alpha and lets the parent show through.
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override
    {
        const auto w = (float) button.getWidth(), h = (float) button.getHeight();
        g.setColour (colour (down ? 10 : (highlighted ? 11 : 12)).withAlpha (0.4f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.15f * h);

        g.setColour (colour (button.isEnabled() ? 74 : 76));
        g.setFont (font (3).withHeight (0.6f * h));
        g.drawText (button.getName(), juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
    }

    void drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool, bool) override
    {
        g.setColour (colour (74));
        const auto m = 0.12f * h, r = 0.05f * h;

        if (ticked)
        {
            g.fillRoundedRectangle (x + m, y + m, w - 2.0f * m, h - 2.0f * m, r);
            return;
        }

        // A stroke is centred on its path, so the outline is moved in by half its thickness to
        // cover the same square as the filled tick. With w = h = 20, m is 2.4 and t is 1.4: the
        // path starts at 3.1 and is 13.8 wide, and its outer edge runs from 2.4 to 17.6, just like
        // the fill.
        const auto t = 0.07f * h;
        g.drawRoundedRectangle (x + m + t / 2.0f, y + m + t / 2.0f, w - 2.0f * m - t, h - 2.0f * m - t, r, t);
    }

    void fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor) override
    {
        // The tuner's reference-pitch field draws its own background.
        if (editor.getName() == "pitchValueEditor")
            return;

        const auto h = (float) editor.getHeight();
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) editor.getWidth(), h, 0.06f * h);
    }

    // Empty so that no default outline or focus frame surrounds the rounded background.
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool, bool highlighted, bool ticked, bool,
                            const juce::String& text, const juce::String&, const juce::Drawable*, const juce::Colour*) override
    {
        // A ticked item looks the same as a hovered one; there is no separate tick mark.
        const auto selected = highlighted || ticked;
        const auto w = (float) area.getWidth(), h = (float) area.getHeight();

        g.setColour (colour (selected ? 2 : 3));
        g.fillRect (area);

        const auto textColour = selected ? colour (74) : colour (74).withAlpha (0.65f);
        g.setColour (textColour);

        auto shown = text;

        // The marker is matched case-sensitively and the label is cut at the first underscore:
        // "Clean_category" shows "Clean", but "Clean_amp_category" shows "Clean" too. Without an
        // underscore the whole text stays.
        if (text.contains ("category"))
        {
            shown = text.upToFirstOccurrenceOf ("_", false, true);

            // The chevron is s high and a wide, leaving 0.8 a free at its right. For a row 30
            // high, s is 9, a is 5.4 and y0 is 10.5, which centres it vertically.
            const auto s = 0.3f * h, a = 0.6f * s, x0 = w - 1.8f * a, y0 = (h - s) / 2.0f;
            juce::Path chevron;
            chevron.startNewSubPath (x0, y0);
            chevron.lineTo (x0 + a, y0 + s / 2.0f);
            chevron.lineTo (x0, y0 + s);
            g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        g.setFont (font (3).withHeight (0.5f * h));
        const auto textArea = juce::Rectangle<int> (area.getX() + 2, area.getY() + 2,
                                                    juce::jmax (0, area.getWidth() - 4), juce::jmax (0, area.getHeight() - 4));
        g.drawText (shown, textArea, juce::Justification::centred, true);
    }

    // JUCE's default item sizing measures text with this font, while drawPopupMenuItem paints with
    // entry 3 at half the row height.
    juce::Font getPopupMenuFont() override { return font (2).withHeight (15.0f); }

    void drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box) override
    {
        const auto w = (float) box.getWidth(), h = (float) box.getHeight();
        const auto open = box.isPopupActive();

        // Passing true counts the child components too, so the highlight stays while the mouse is
        // over the label inside the box.
        g.setColour (colour ((open || box.isMouseOver (true)) ? 2 : 0));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.05f * h);

        // The caret points up while the list is open and down otherwise; both shapes share these
        // corners and differ only in swapping top and bottom.
        const auto s = 0.22f * h, a = 2.1f * s, x0 = w - 1.8f * a, top = (h - s) / 2.0f, bottom = top + s, middle = x0 + a / 2.0f;
        juce::Path caret;

        if (open)
        {
            caret.startNewSubPath (x0, bottom);
            caret.lineTo (middle, top);
            caret.lineTo (x0 + a, bottom);
        }
        else
        {
            caret.startNewSubPath (x0, top);
            caret.lineTo (middle, bottom);
            caret.lineTo (x0 + a, top);
        }

        g.setColour (colour (74));
        g.strokePath (caret, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    juce::Font getComboBoxFont (juce::ComboBox& box) override { return font (2).withHeight (0.72f * (float) box.getHeight()); }

    /** Seven segments; as many are lit as litLevelMeterSegments gives, so silence lights the first. */
    void drawLevelMeter (juce::Graphics& g, int width, int height, float level) override
    {
        const auto lit = litLevelMeterSegments (level);
        const auto w = (float) width, h = (float) height;
        const auto segmentWidth = 0.1f * w;
        // Spreads the width left by seven segments over the six gaps, so the last one ends at the
        // right edge. At width 100 a segment is 10 wide and the step 15, putting the last at 90 to
        // 100.
        const auto step = segmentWidth + (w - 7.0f * segmentWidth) / 6.0f;

        for (int i = 0; i < 7; ++i)
        {
            g.setColour (colour (i < lit ? 62 : 61));
            g.fillRoundedRectangle ((float) i * step, 0.0f, segmentWidth, h, 0.05f * h);
        }
    }

    // Holders of the same type share one instance, which lives until the last of them is
    // destroyed. Scheme must be default-constructible and give a colour for an int index.
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<Scheme> colours;

private:
    juce::Colour colour (int entry) const { return (*colours)[entry]; }
    juce::Font font (int entry) const { return (*fonts)[entry]; }
};
