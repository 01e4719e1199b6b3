/*
 * Paints the settings widgets afresh on each call from their current size, so a resized control
 * needs no preparation. Nearly all measures are fractions of the height, and colours are read by
 * index from the shared table. The constructor fills in the colour ids that JUCE's own components
 * look up; the drawing methods pick theirs from the state passed in. The tick button at the end
 * paints itself and does not go through drawTickBox().
 */
#include "KX_core/look_and_feel/KXSettingsLookAndFeel.h"

#include "KX_core/look_and_feel/LevelMeterSegments.h"

namespace
{
// The caret's size follows the height alone; the width only anchors it to the right edge. With h =
// 20 it is s = 4.4 high and a = 9.24 wide, and its right end lies 0.8 a, about 7.4, from the edge.
juce::Path caretPath (float w, float h, bool pointingUp)
{
    const auto s = 0.22f * h, a = 2.1f * s, x0 = w - 1.8f * a, top = (h - s) / 2.0f, bottom = top + s;
    juce::Path p;
    p.startNewSubPath (x0, pointingUp ? bottom : top);
    p.lineTo (x0 + a / 2.0f, pointingUp ? top : bottom);
    p.lineTo (x0 + a, pointingUp ? bottom : top);
    return p;
}
} // namespace

KXSettingsLookAndFeel::KXSettingsLookAndFeel()
{
    const auto& c = *colours;
    setColour (juce::Label::textColourId, c[12]);
    setColour (juce::ListBox::backgroundColourId, c[4]);
    setColour (juce::ListBox::outlineColourId, c[4]);
    setColour (juce::ListBox::textColourId, c[12]);
    setColour (juce::ScrollBar::thumbColourId, c[45]);
    setColour (juce::ComboBox::textColourId, c[12]);
    setColour (juce::ResizableWindow::backgroundColourId, c[0]);
    setColour (juce::PopupMenu::backgroundColourId, c[1]);
}

void KXSettingsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();

    // The shadow fills the bottom fifth, but the face drawn next covers most of it. With h = 40
    // the face spans 0 to 38 at rest, so 2 units of shadow show; pressed, it spans 2 to 40 and
    // hides them.
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.8f * h, w, 0.2f * h, 0.15f * h);

    const juce::Rectangle<float> face (0.0f, down ? 0.05f * h : 0.0f, w, 0.95f * h);
    g.setColour ((*colours)[(highlighted || down) ? 30 : 31]);
    g.fillRoundedRectangle (face, 0.15f * h);

    g.setColour ((*colours)[33]);
    g.setFont (mediumFont().withHeight (0.55f * h));
    // The caption is the component's name, not its button text.
    g.drawText (button.getName(), face, juce::Justification::centred, true);
}

// Left empty on purpose: drawButtonBackground() has already drawn the caption, and the inherited
// version would draw the button text over it.
void KXSettingsLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}

void KXSettingsLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    // Pressed wins over highlighted, as a pressed button is usually under the mouse too.
    g.setColour ((*colours)[down ? 46 : (highlighted ? 47 : 48)].withAlpha (0.4f));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.15f * h);

    g.setColour ((*colours)[button.isEnabled() ? 12 : 13]);
    g.setFont (lightFont().withHeight (0.6f * h));
    g.drawText (button.getName(), juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::Justification::centred, true);
}

void KXSettingsLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool, bool, bool)
{
    g.setColour ((*colours)[12]);
    const auto e = 0.12f * h, r = 0.05f * h;

    if (ticked)
    {
        g.fillRoundedRectangle (x + e, y + e, w - 2.0f * e, h - 2.0f * e, r);
        return;
    }

    // A stroke is centred on its path, so the path is moved in by half the thickness. With h = 20,
    // e = 2.4 and t = 1.4: the path starts at 3.1 and its outer edge at 2.4, just where the filled
    // square starts.
    const auto t = 0.07f * h;
    g.drawRoundedRectangle (x + e + t / 2.0f, y + e + t / 2.0f, w - 2.0f * e - t, h - 2.0f * e - t, r, t);
}

void KXSettingsLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, width, height);
}

void KXSettingsLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool, bool highlighted,
                                               bool ticked, bool, const juce::String& text, const juce::String&,
                                               const juce::Drawable*, const juce::Colour*)
{
    // Only the highlight, the tick and the text shape a row; the unnamed parameters have no effect
    // on it.
    g.setColour ((*colours)[highlighted ? 5 : 1]);
    g.fillRect (area);

    const auto h = (float) area.getHeight();
    auto font = lightFont().withHeight (0.72f * h);
    if (ticked)
        font = font.boldened();

    g.setFont (font);
    g.setColour ((ticked || highlighted) ? (*colours)[12] : (*colours)[12].withAlpha (0.65f));

    // Centres a text box as high as the font, rounding the margin down. A row of 25 gives a font
    // of 18 and a margin of 3, so the box is 19 high. The jmax calls keep a very small row from
    // giving a negative size.
    const auto m = (int) ((h - 0.72f * h) / 2.0f);
    g.drawText (text, juce::Rectangle<int> (area.getX() + 6, area.getY() + m, juce::jmax (0, area.getWidth() - 12),
                                            juce::jmax (0, area.getHeight() - 2 * m)),
                juce::Justification::centredLeft, true);
}

juce::Font KXSettingsLookAndFeel::getPopupMenuFont() { return regularFont().withHeight (15.0f); }

void KXSettingsLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) box.getWidth(), h = (float) box.getHeight();
    // The caret points up while the box's menu is open.
    const auto open = box.isPopupActive();

    g.setColour ((*colours)[(open || box.isMouseOver (true)) ? 5 : 1]);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.05f * h);

    g.setColour ((*colours)[12]);
    g.strokePath (caretPath (w, h, open), juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font KXSettingsLookAndFeel::getComboBoxFont (juce::ComboBox& box) { return regularFont().withHeight (0.72f * (float) box.getHeight()); }

void KXSettingsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The 30 pixels left free on the right are for the caret. The label lets clicks through, so a
    // press on the text reaches the combo box and opens its menu.
    label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setInterceptsMouseClicks (false, false);
}

void KXSettingsLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    juce::LookAndFeel_V2::drawLabel (g, label);
}

void KXSettingsLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    const auto lit = litLevelMeterSegments (level);
    const auto w = (float) width, h = (float) height;

    for (int k = 0; k < 7; ++k)
    {
        g.setColour ((*colours)[k < lit ? 44 : 43]);
        // Segments are 0.1 w wide and start every 0.15 w, so the seventh ends exactly at the right
        // edge (0.9 w + 0.1 w).
        g.fillRoundedRectangle (0.15f * w * (float) k, 0.0f, 0.1f * w, h, 0.05f * h);
    }
}

void KXSettingsTickToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto b = localFloatBounds;
    const auto r = 0.05f * b.getHeight();
    g.setColour ((*colours)[12]);

    if (getToggleState())
    {
        g.fillRoundedRectangle (b, r);
        return;
    }

    // The same half-thickness inset as in drawTickBox(), here without a margin, so both states
    // fill the whole bounds.
    const auto t = 0.07f * b.getHeight();
    g.drawRoundedRectangle (b.getX() + t / 2.0f, b.getY() + t / 2.0f, b.getWidth() - t, b.getHeight() - t, r, t);
}
