/*
 * Implements the controls of the metronome pop-ups: numbers that can be dragged or typed, drawn
 * buttons, two sliders, the row of beat dots and the animated metronome icon. The widgets draw
 * themselves in proportion to localFloatBounds and take colours by index from a shared table. They
 * report input through callbacks and hold just the display state that their owner writes into
 * them, such as isLit, iconIndex, isCurrentBeat or isPlaying. After writing such a field the owner
 * must refresh the widget, since a plain assignment neither changes the icon nor repaints.
 */
#include "KX_core/metronome_popups/MetronomeWidgets.h"

#include "KX_core/assets/RawData.h"
#include "KX_core/image_assets/ResourceDrawable.h"
#include "KX_core/theme/KXFonts.h"

MetronomeFonts::MetronomeFonts() : textFont (createFontFromResource ("Montserrat_Regular_ttf"))
{
}

// Knows two names and returns an invalid image for any other, or when the resource cannot be
// loaded, so callers check isValid before drawing.
juce::Image getMetronomeImageFromAssets (const juce::String& name)
{
    const char* resource = name == "FaderHandle" ? "FaderHandle_metronome_png"
                         : name == "FaderHoverHandle" ? "FaderHandle_metronome_hover_png"
                                                      : nullptr;
    if (resource == nullptr)
        return {};

    // The suffix keeps this key apart from other users of the process-wide image cache who might
    // hash the same short name.
    const auto key = (name + "@kx_metronome_assets").hashCode64();

    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    const RawData data (resource);
    auto image = data.data != nullptr ? juce::ImageFileFormat::loadFrom (data.data, (size_t) data.size) : juce::Image();

    // A failed load is not cached, so the next call tries again.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, key);

    return image;
}

//==============================================================================
MetronomeVerticalTextSlider::MetronomeVerticalTextSlider (int min, int max, int initial, int digits)
    : FloatPrecisionMinimalSlider ("MetronomeVerticalTextSlider"), minimum (min), maximum (max), defaultValue (initial), maxDigits (digits)
{
    // The range is set first because the slider's initial 0 to 10 would clamp a larger start
    // value. The interval of 0 keeps dragging smooth, and readers cut the value to an int.
    setRange ((double) minimum, (double) maximum, 0.0);
    setValue ((double) defaultValue, juce::sendNotificationAsync);
}

// Joins the slider to the label that displays it and takes over most of the slider's callbacks.
// The handlers hold the label by reference, so it must exist for as long as they can run. Owners
// who want to hear of changes use onValueChangeExtra; replacing onValueChange would stop the label
// from updating.
void MetronomeVerticalTextSlider::attachValueLabel (juce::Label& label)
{
    auto& c = *colours;

    onDoubleClick = [this, &label, &c] {
        if (! isEnabled())
            return;
        label.showEditor();
        // A juce::Label creates a new editor for each edit, so the settings have to be applied
        // every time.
        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            // This limits what can be typed, not the value: with three digits 999 gets through and
            // is clamped when the edit ends.
            editor->setInputRestrictions (maxDigits, "0123456789");
            editor->setColour (juce::TextEditor::textColourId, c[9]);
        }
    };

    onValueChange = [this, &label] {
        // Without dontSendNotification the new text would count as an edit and run onTextChange,
        // which sets the slider again.
        label.setText (juce::String ((int) getValue()), juce::dontSendNotification);
        onValueChangeExtra();
    };

    // Runs when an edit is finished. For a range of 40 to 300, 999 becomes 300, and an empty text
    // reads as 0 and becomes 40.
    label.onTextChange = [this, &label, &c] {
        const auto value = juce::jlimit (minimum, maximum, label.getText().getIntValue());
        // Shown at once: a clamped value equal to the current one raises no change to show it.
        label.setText (juce::String (value), juce::dontSendNotification);
        setValue ((double) value, juce::sendNotificationAsync);
        label.setColour (juce::Label::textColourId, c[9]);
    };

    // The four mouse handlers leave a disabled label alone, so it keeps the colour its owner chose
    // for the off state.
    onMouseEnter = [this, &label, &c] { if (isEnabled()) label.setColour (juce::Label::textColourId, c[10]); };
    onMouseExit = [this, &label, &c] { if (isEnabled()) label.setColour (juce::Label::textColourId, c[9]); };
    onMouseDown = [this, &label, &c] { if (isEnabled()) label.setColour (juce::Label::textColourId, c[11]); };
    onMouseUp = [this, &label, &c] { if (isEnabled()) label.setColour (juce::Label::textColourId, c[9]); };

    // Shows the start value right away instead of waiting for the slider's asynchronous change.
    label.setText (juce::String ((int) getValue()), juce::dontSendNotification);
}

void MetronomeVerticalTextSlider::mouseEnter (const juce::MouseEvent& e)
{
    onMouseEnter();
    juce::Slider::mouseEnter (e);
}

void MetronomeVerticalTextSlider::mouseExit (const juce::MouseEvent& e)
{
    // During a drag the pointer may leave the slider; the pressed colour then stays until mouseUp
    // restores the normal one.
    if (! isMouseOverOrDragging())
        onMouseExit();
    juce::Slider::mouseExit (e);
}

void MetronomeVerticalTextSlider::mouseDown (const juce::MouseEvent& e)
{
    // A right press causes no colour change here but is still passed to the base class.
    if (! e.mods.isRightButtonDown())
        onMouseDown();
    FloatPrecisionMinimalSlider::mouseDown (e);
}

void MetronomeVerticalTextSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        onMouseUp();
    FloatPrecisionMinimalSlider::mouseUp (e);
}

// The base class is not called, so a double click opens the editor and does not trigger
// juce::Slider's own double-click reset.
void MetronomeVerticalTextSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        onDoubleClick();
}

//==============================================================================
MetronomeTapTempoButton::MetronomeTapTempoButton()
{
    setName ("tap tempo button");
}

void MetronomeTapTempoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    const auto& c = *colours;
    // Pressed is tested before highlighted because a pressed button is usually under the pointer
    // as well.
    g.setColour (down ? c[4] : highlighted ? c[3] : c[2]);
    g.fillRoundedRectangle (b, 0.06f * b.getHeight());
    g.setColour (c[1]);
    g.setFont (fonts->textFont.withHeight (0.59f * b.getHeight()));
    g.drawText ("TAP TEMPO", b, juce::Justification::centred, true);
}

//==============================================================================
MetronomeShapeButton::MetronomeShapeButton (Shape shapeToDraw) : shape (shapeToDraw)
{
}

// Play and pause are decided before the enabled test, so they have no disabled colour. Plus and
// minus do, which is how a reached limit becomes visible.
juce::Colour MetronomeShapeButton::getShapeColour (bool highlighted, bool down) const
{
    const auto& c = *colours;

    if (shape == Shape::play || shape == Shape::pause)
        return down ? c[27] : highlighted ? c[26] : c[25];

    if (! isEnabled())
        return c[5];

    return down ? c[8] : highlighted ? c[7] : c[6];
}

void MetronomeShapeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    const auto h = b.getHeight();
    const auto centre = b.getCentre();
    g.setColour (getShapeColour (highlighted, down));

    switch (shape)
    {
        case Shape::play:
        {
            // The factor 0.866 is about half the square root of 3 and makes the triangle
            // equilateral: at h 100 it is 40 high and 34.64 wide, and its slanted sides are 40
            // long too.
            const auto th = 0.4f * h, tw = 0.866f * th;
            const auto left = centre.x - tw / 2.0f, top = centre.y - th / 2.0f;
            juce::Path triangle;
            triangle.addTriangle (left, top, left + tw, centre.y, left, top + th);
            g.fillPath (triangle);
            break;
        }
        case Shape::pause:
            for (auto x : { b.getX() + 0.35f * b.getWidth(), b.getX() + 0.65f * b.getWidth() })
                g.fillRect (juce::Rectangle<float> (0.1f * h, 0.4f * h).withCentre ({ x, centre.y }));
            break;
        case Shape::plus:
            // Draws the upright bar and then falls through to minus for the level one, so both
            // signs share the same stroke.
            g.fillRect (juce::Rectangle<float> (0.06f * h, 0.4f * h).withCentre (centre));
            [[fallthrough]];
        case Shape::minus:
            g.fillRect (juce::Rectangle<float> (0.4f * h, 0.06f * h).withCentre (centre));
            break;
    }
}

//==============================================================================
MetronomeBpmHorizontalSlider::MetronomeBpmHorizontalSlider()
    : handle (getMetronomeImageFromAssets ("FaderHandle")), hoverHandle (getMetronomeImageFromAssets ("FaderHoverHandle"))
{
}

void MetronomeBpmHorizontalSlider::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // c is the groove's thickness and e a small offset: the coloured bar is drawn first and lower
    // by e, and the black groove over it leaves a thin edge visible.
    const auto c = 0.065f * h, e = 0.35f * c;

    g.setColour ((*colours)[30]);
    g.fillRoundedRectangle (x, y + 0.35f * h - c / 2.0f + e, w, c, c / 2.0f);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (x + e / 2.0f, y + 0.35f * h - c / 2.0f, w - e, c, c / 2.0f);

    // The handle is a square of side h, so its left edge travels w - h and it stays inside at both
    // ends. With w 700, h 50 and a value of 120 in 40 to 300, p is about 0.308 and the handle
    // starts 200 from the left.
    const auto p = (float) valueToProportionOfLength (getValue());
    const auto& image = isMouseOverOrDragging() ? hoverHandle : handle;

    if (image.isValid())
        g.drawImage (image, { x + (w - h) * p, y, h, h }, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
MetronomePopupSlider::MetronomePopupSlider()
{
    // The path is a member that paint refills, so the space reserved here is used again and again.
    handlePath.preallocateSpace (12);
}

void MetronomePopupSlider::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    g.setColour (juce::Colours::white);
    g.fillRect (x, y + 0.45f * h, w, 0.1f * h);

    const auto p = (float) valueToProportionOfLength (getValue());
    const auto tw = 0.55f * h, th = 0.85f * tw;
    // The centre keeps half a handle's width, 0.275 h, from each end. With w 160 and h 20 it runs
    // from 5.5 to 154.5, and the triangle's corners just touch 0 and 160.
    const auto cx = x + 0.275f * h + (w - 0.55f * h) * p;
    const auto top = y + h / 2.0f - th / 2.0f;

    // Without clearing, the handles of earlier paints would still be in the path and be drawn
    // again.
    handlePath.clear();
    handlePath.addTriangle (cx - tw / 2.0f, top, cx + tw / 2.0f, top, cx, top + th);
    g.fillPath (handlePath);
}

//==============================================================================
MetronomeClickIndicator::MetronomeClickIndicator (bool accented) : isAccented (accented)
{
}

// Draws one beat: a ring or, on the current beat, a filled disc. An accented beat also gets an
// outer ring and an arrow-like mark above.
void MetronomeClickIndicator::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const auto& c = *colours;
    const auto state = down ? c[21] : highlighted ? c[20] : c[19];

    if (isAccented)
    {
        juce::Path mark;
        mark.startNewSubPath (x + 0.4f * w, y + 0.03f * h);
        mark.lineTo (x + 0.6f * w, y + 0.13f * h);
        mark.lineTo (x + 0.4f * w, y + 0.23f * h);
        g.setColour (state);
        g.strokePath (mark, juce::PathStrokeType (0.03f * h, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The circle sits at the bottom. The outer ring's radius of 0.43 w plus half its line, 0.02 w,
    // equals the 0.45 w used here, so the stroke ends exactly on the lower edge.
    const juce::Point<float> centre (x + 0.5f * w, y + h - 0.45f * w);
    const auto line = 0.04f * w;
    const auto circle = [&centre] (float diameter) { return juce::Rectangle<float> (diameter, diameter).withCentre (centre); };

    if (isAccented)
    {
        g.setColour (state);
        g.drawEllipse (circle (0.86f * w), line);
    }

    if (isCurrentBeat)
    {
        g.setColour (c[29]);
        g.fillEllipse (circle (0.70f * w));
        // The disc is larger than the inner ring and replaces it, so nothing more is drawn.
        return;
    }

    // On an accented beat the mark and outer ring already show hover and press, so the inner ring
    // keeps its normal colour.
    g.setColour (isAccented ? c[22] : down ? c[24] : highlighted ? c[23] : c[22]);
    g.drawEllipse (circle (0.54f * w), line);
}

//==============================================================================
MetronomePopupDotsComponent::MetronomePopupDotsComponent()
{
    // All dots are created once and later just shown or hidden, so changing the beat count
    // allocates nothing. indicators owns them, dots holds plain pointers to the same objects, and
    // the first starts accented.
    for (int i = 0; i < maxDots; ++i)
    {
        indicators[(size_t) i] = std::make_unique<MetronomeClickIndicator> (i == 0);
        dots[(size_t) i] = indicators[(size_t) i].get();
        addChildComponent (*dots[(size_t) i]);
    }

    setAccessibilityTexts();

    // The index is captured by value, and accentDotClicked is looked up at the time of the click,
    // so an owner can assign it later.
    for (int i = 0; i < maxDots; ++i)
        dots[(size_t) i]->onClick = [this, i] { accentDotClicked (i); };

    numberOfDots = 7;
    refreshDotsVisibility();
}

// Needs the dots to exist. The spoken number is the index from 0, the same one accentDotClicked
// reports.
void MetronomePopupDotsComponent::setAccessibilityTexts()
{
    const auto& entry = (*componentNames)[KXComponentNames::accent];

    for (int i = 0; i < maxDots; ++i)
    {
        auto* dot = dots[(size_t) i];
        const auto suffix = " " + juce::String (i);
        dot->setName (entry.name + suffix);
        dot->setDescription (entry.description + suffix);
        dot->setHelpText (entry.helpText + suffix);
    }
}

// Centres n dots and the n - 1 gaps between them. With width 1000, dots of 50, gaps of 20 and n 4,
// the first starts at 370 and the last ends at 630, leaving 370 on both sides.
float MetronomePopupDotsComponent::dotLeft (int i) const noexcept
{
    const auto b = localFloatBounds;
    const auto n = (float) numberOfDots;
    return b.getX() + b.getWidth() / 2.0f - n * dotWidth / 2.0f - (n - 1.0f) * dotGap / 2.0f + (float) i * (dotWidth + dotGap);
}

void MetronomePopupDotsComponent::resized()
{
    const auto b = localFloatBounds;
    dotHeight = 0.95f * b.getHeight();
    dotWidth = 0.68f * dotHeight;
    dotY = b.getY() + b.getHeight() / 2.0f - dotHeight / 2.0f;
    // The gap is worked out for the full number of dots filling the whole width. Fewer dots keep
    // this spacing and gather in the middle instead of spreading out.
    dotGap = (b.getWidth() - (float) maxDots * dotWidth) / (float) (maxDots - 1);
    placeDots();
}

void MetronomePopupDotsComponent::placeDots()
{
    // Hidden dots are skipped and may hold old bounds. The second test guards the array if
    // numberOfDots is set above maxDots.
    for (int i = 0; i < numberOfDots && i < maxDots; ++i)
        dots[(size_t) i]->setBoundsFloat (dotLeft (i), dotY, dotWidth, dotHeight);
}

// Call this after changing numberOfDots. It also places the dots again, because a new count shifts
// the whole centred row.
void MetronomePopupDotsComponent::refreshDotsVisibility()
{
    for (int i = 0; i < maxDots; ++i)
        dots[(size_t) i]->setVisible (i < numberOfDots);

    placeDots();
}

void MetronomePopupDotsComponent::resetActiveDots()
{
    // Handles a count that has shrunk below the active position: with activeDot 5 and four dots,
    // the first one lights up.
    if (activeDot >= numberOfDots)
        activeDot = 0;

    for (int i = 0; i < maxDots; ++i)
    {
        dots[(size_t) i]->isCurrentBeat = i == activeDot;
        dots[(size_t) i]->repaint();
    }

    repaint();
}

// Darkens the dots but leaves activeDot as it was, so a later resetActiveDots lights that position
// again unless the owner changes it.
void MetronomePopupDotsComponent::setNoActiveDot()
{
    for (auto* dot : dots)
    {
        dot->isCurrentBeat = false;
        dot->repaint();
    }

    repaint();
}

//==============================================================================
MetronomePopupCircleTextButton::MetronomePopupCircleTextButton() : hoverFrame (createDrawableFromResource ("button_hover_svg"))
{
}

// Swaps the image without repainting, so callers that change a visible button call repaint
// themselves.
void MetronomePopupCircleTextButton::setIcon (const char* resourceName)
{
    icon = createDrawableFromResource (resourceName);
}

void MetronomePopupCircleTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;

    if (icon != nullptr)
        icon->drawWithin (g, b, juce::RectanglePlacement::centred, 1.0f);

    // Drawn after the icon, so the frame lies on top of it.
    if ((highlighted || down) && hoverFrame != nullptr)
        hoverFrame->drawWithin (g, b, juce::RectanglePlacement::centred, 1.0f);
}

void MetronomeNoteButton::resetIcon()
{
    // Indices 0 to 2 have their own image; every other value shows the triplet.
    setIcon (iconIndex == 0 ? "note_quarter_svg" : iconIndex == 1 ? "note_eight_svg" : iconIndex == 2 ? "note_sixteenth_svg" : "note_triplet_svg");
}

void MetronomeSoundButton::resetIcon()
{
    setIcon (iconIndex == 0 ? "sound_1_button_svg" : iconIndex == 1 ? "sound_2_button_svg" : "sound_3_button_svg");
}

void MetronomeTrainerButton::resetIcon()
{
    // Either flag lights the button. With the trainer enabled it stays lit even after another
    // button has cleared isLit.
    setIcon (trainerEnabled || isLit ? "speed_trainer_button_on_svg" : "speed_trainer_button_svg");
}

void MetronomeVolumeButton::resetIcon()
{
    setIcon (isLit ? "volume_button_on_svg" : "volume_button_svg");
}

//==============================================================================
MetronomeTrainerTickToggleButton::MetronomeTrainerTickToggleButton()
{
    tick.preallocateSpace (12);
}

// The tick depends on the bounds alone, so it is built here and reused by each paint. In a box of
// 100 by 100 it runs from (23, 50) through (45, 70) to (77, 30).
void MetronomeTrainerTickToggleButton::resized()
{
    const auto b = localFloatBounds;
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    tick.clear();
    tick.startNewSubPath (x + 0.23f * h, y + 0.5f * h);
    tick.lineTo (x + 0.45f * w, y + 0.70f * h);
    tick.lineTo (x + w - 0.23f * h, y + 0.30f * h);
}

void MetronomeTrainerTickToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto b = localFloatBounds;
    const auto line = 0.07f * b.getHeight();
    g.setColour ((*colours)[29]);
    // A stroke is centred on its outline, so the box is drawn in by half a line to keep the whole
    // stroke inside the bounds.
    g.drawRoundedRectangle (b.reduced (line / 2.0f), 0.05f * b.getHeight(), line);

    if (getToggleState())
        g.strokePath (tick, juce::PathStrokeType (line, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
MetronomeAnimatedIconButton::MetronomeAnimatedIconButton()
    : SVGToggleButton ("Metronome", "metronome_button_off_svg", "metronome_button_on_svg"),
      swungImage (createDrawableFromResource ("metronome_active_right_svg"))
{
}

// Right presses and chords reserved for the host are kept from juce::Button, so they cannot start
// a click. The extra callback still runs for every press.
void MetronomeAnimatedIconButton::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() && ! isHostReservedMouseChord (e.mods))
        juce::Button::mouseDown (e);

    additionalOnMouseDown();
}

void MetronomeAnimatedIconButton::mouseUp (const juce::MouseEvent& e)
{
    // A right click starts or stops the metronome and never opens the pop-up.
    if (e.mods.isRightButtonDown())
    {
        onRightClick();
        return;
    }

    // Held back under the same condition as in mouseDown, so the button sees matching press and
    // release events.
    if (! isHostReservedMouseChord (e.mods))
        juce::Button::mouseUp (e);
}

// While playing, beatToggle alone chooses between the two active images, and hover has no effect.
// When stopped, hover or press previews the active one. The returned pointer is not owned and is
// checked for null before drawing.
juce::Drawable* MetronomeAnimatedIconButton::currentImage (bool highlighted, bool down) const
{
    if (isPlaying)
        return beatToggle ? swungImage.get() : onDrawable.get();

    return highlighted || down ? onDrawable.get() : offDrawable.get();
}

void MetronomeAnimatedIconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    // The image takes 91% of the width and moves by the other 9% on every swung beat: in a button
    // 100 wide it covers 0 to 91 or 9 to 100, so it stays within the bounds.
    const auto shift = isPlaying && beatToggle ? 0.09f * b.getWidth() : 0.0f;

    if (auto* image = currentImage (highlighted, down))
        image->drawWithin (g, { b.getX() + shift, b.getY(), 0.91f * b.getWidth(), b.getHeight() },
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}
