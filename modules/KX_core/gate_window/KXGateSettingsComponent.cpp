/*
 * Lays out and draws the gate settings and ties the switches and the threshold marker to the
 * plug-in's parameters. A slider attachment carries values between a parameter and its control,
 * while a separate listener on Gate-Enable calls applyEnableState, which reads the switch and
 * lights or dims what depends on it. The meter takes its track from the threshold slider's size,
 * so resized must give both the same left edge. Positions are fractions of the float bounds, which
 * lets the picture scale with the window.
 */
#include "KX_core/gate_window/KXGateSettingsComponent.h"

SettingsTwoPositionSwitch::SettingsTwoPositionSwitch()
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setWantsKeyboardFocus (true);
    // The step of 1 leaves 0 and 1 as the only values, so the casts to int in mouseUp and paint
    // lose nothing.
    setRange (0.0, 1.0, 1.0);
    setInterceptsMouseClicks (true, true);
    setOpaque (false);
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    setMouseDragSensitivity (100);
}

void SettingsTwoPositionSwitch::mouseUp (const juce::MouseEvent& e)
{
    FloatPrecisionHorizontalSlider::mouseUp (e);

    if (! isEnabled() || e.mods.isAltDown() || isHostReservedMouseChord (e.mods))
        return;

    // The distance is in whole pixels: on a switch 40 wide the limit is 2, so a move of 0 or 1
    // pixel still counts as a click. The base class has handled the mouse-up by now, and the
    // toggle goes through setValue, so an attachment hears of it like any other change.
    if ((float) e.getDistanceFromDragStart() < 0.05f * localFloatBounds.getWidth())
        setValue ((int) getValue() == 0 ? 1.0 : 0.0, juce::sendNotificationAsync);
}

void SettingsTwoPositionSwitch::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float l = 0.07f * h, corner = 0.05f * h;
    g.setColour ((*colours)[isEnabled() ? 12 : 14]);
    // The outline is inset by half its thickness because the stroke is centred on the path;
    // without that its outer half would fall outside the bounds.
    g.drawRoundedRectangle (x + 0.5f * l, y + 0.5f * l, w - l, h - l, corner, l);

    // The knob and its two insets add up to the height (0.125 + 0.75 + 0.125). At twice as wide as
    // high, the shape resized gives it, the knob's left edge moves from 0.125 h to 1.125 h.
    const float side = 0.75f * h, inset = 0.125f * h;
    const float knobX = (int) getValue() == 0 ? x + inset : x + w - inset - side;
    g.fillRoundedRectangle (knobX, y + inset, side, side, corner);
}

//==============================================================================
GateHorizontalSlider::GateHorizontalSlider()
{
    marker.preallocateSpace (12);
}

// The marker is t wide and its centre travels the width less t, so it stays inside the slider at
// both ends. With a width of 200 and a height of 40, t is 22 and the middle of the travel gives
// 178 * 0.5 + 11 = 100. KXGateLevelMeter::getGeometry and resized repeat the factor 0.55; change
// them together.
float GateHorizontalSlider::getMarkerCentreX()
{
    const auto b = localFloatBounds;
    const float t = 0.55f * b.getHeight();
    const auto q = (float) valueToProportionOfLength (getValue());
    return (b.getWidth() - t) * q + b.getX() + 0.5f * t;
}

void GateHorizontalSlider::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const float t = 0.55f * b.getHeight(), cx = getMarkerCentreX();
    const float top = b.getCentreY() - 0.425f * t, bottom = b.getCentreY() + 0.425f * t;
    marker.clear();
    marker.addTriangle (cx - 0.5f * t, top, cx + 0.5f * t, top, cx, bottom);
    g.setColour ((*colours)[isEnabled() ? 18 : 19]);
    g.fillPath (marker);
}

// The label is positioned in the parent's coordinates, as a sibling of the slider, hence the added
// getX and getY. Its size and gap come from the fields that KXGateSettingsComponent::resized fills
// in.
void GateHorizontalSlider::placeValueLabel()
{
    if (valueLabel == nullptr)
        return;

    const auto b = localFloatBounds;
    const float h = b.getHeight();
    const auto q = (float) valueToProportionOfLength (getValue());
    const float lw = valueLabel->labelWidth, lh = valueLabel->labelHeight, gap = valueLabel->labelGap;
    const float cx = (float) getX() + b.getX() + 0.15f * h + q * (b.getWidth() - 0.3f * h);
    const float bottom = (float) getY() + 0.2f * h - gap;
    valueLabel->setBoundsFloat (cx - 0.5f * lw, bottom - lh, lw, lh);
}

//==============================================================================
KXGateLevelMeter::KXGateLevelMeter (bool track) : drawTrack (track) {}

// With a slider attached, the lit bar ends where the marker would stand for the same dB value;
// without one, a plain dB-linear scale over the meter's own width is used. A level of 0 or less
// takes the scale's minimum, since its logarithm is not finite.
KXGateLevelMeter::Geometry KXGateLevelMeter::getGeometry() const
{
    const auto b = localFloatBounds;
    const float l = 0.04f * b.getWidth(), L = b.getWidth() - 1.5f * l;
    const float db = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), scale.minimum) : scale.minimum;
    Geometry geometry;

    if (slider != nullptr)
    {
        // The float height is preferred because the marker is sized from it too; the rounded
        // integer height could shift the track slightly against the marker.
        const auto* positioned = dynamic_cast<const FloatPrecisionPositioner*> (slider);
        const float T = 0.55f * (positioned != nullptr ? positioned->localFloatBounds.getHeight() : (float) slider->getHeight());
        geometry.start = b.getX() + 0.5f * T;
        geometry.trackLength = (float) slider->getWidth() - T;
        // A level of 0.001 is -60 dB; if that is the scale's centre, half of the track is lit.
        geometry.litLength = geometry.trackLength * scale.proportionOf (juce::jlimit (scale.minimum, 20.0f, db));
    }
    else
    {
        const float shown = level > 0.0f ? juce::jmax (db, -100.0f) : -100.0f;
        geometry.start = b.getX();
        geometry.trackLength = L;
        // -60 dB and below give 0, -30 dB gives 0.48, 0 dB gives 0.96, and the bar is full from
        // 2.5 dB upwards.
        geometry.litLength = L * juce::jlimit (0.0f, 1.0f, ((shown + 60.0f) * 0.96f) / 60.0f);
    }

    return geometry;
}

void KXGateLevelMeter::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const float y = b.getY(), h = b.getHeight(), c = 0.25f * h;
    const float l = 0.04f * b.getWidth(), L = b.getWidth() - 1.5f * l;
    const auto geometry = getGeometry();

    if (drawTrack)
    {
        g.setColour ((*colours)[isLit ? 22 : 23]);
        g.fillRoundedRectangle (geometry.start, y, geometry.trackLength, h, c);
    }

    // A dark meter shows at most its empty track: no level, clip mark or glow.
    if (! isLit)
        return;

    g.setColour ((*colours)[24]);
    g.fillRoundedRectangle (geometry.start, y, geometry.litLength, h, c);

    g.setColour (clipMark ? (*colours)[25] : juce::Colour (0xff521a16));
    // The mark is l wide and starts 0.1 l after the track; resized counts both when it centres the
    // row.
    g.fillRoundedRectangle (geometry.start + geometry.trackLength + 0.1f * l, y, l, h, c);

    if (drawGlow)
    {
        g.setGradientFill (glow);
        g.fillRoundedRectangle (b.getX() + 0.17f * L, y, L - 0.34f * L, h, c);
    }
}

// Builds the glow for the new size. It reads scale, so the scale has to be set before the meter
// gets its bounds, as the constructor of the settings does.
void KXGateLevelMeter::resized()
{
    const auto b = localFloatBounds;
    const float l = 0.04f * b.getWidth(), L = b.getWidth() - 1.5f * l;
    const auto green = (*colours)[20];
    const float cy = b.getY() + 0.55f * b.getHeight();
    // A radial gradient, centred on the left end of the glow area and transparent at both ends, so
    // only the colour stop added next is visible.
    glow = juce::ColourGradient (green.withAlpha (0.0f), b.getX() + 0.17f * L, cy, green.withAlpha (0.0f), b.getX() + L - 0.17f * L, cy, true);
    glow.addColour (juce::jlimit (0.0, 1.0, (double) scale.proportionOf (scale.defaultThreshold)), green.withAlpha (0.65f));
}

//==============================================================================
void KXGateButtonTooltip::paint (juce::Graphics& g)
{
    g.setColour ((*colours)[12]);
    g.setFont ((*fonts)[0].withHeight (0.8f * localFloatBounds.getHeight()));
    g.drawText (text, localFloatBounds, juce::Justification::centred, true);
}

void KXGateDotButton::mouseEnter (const juce::MouseEvent& e)
{
    if (caption != nullptr)
        caption->setVisible (true);

    FloatPrecisionTextButton::mouseEnter (e);
}

void KXGateDotButton::mouseExit (const juce::MouseEvent& e)
{
    if (caption != nullptr)
        caption->setVisible (false);

    FloatPrecisionTextButton::mouseExit (e);
}

void KXGateDotButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = localFloatBounds;
    const float h = b.getHeight();
    g.setColour ((*colours)[down ? 26 : (highlighted ? 27 : 28)]);
    g.fillEllipse (b.getX() + 0.15f * h, b.getY() + 0.15f * h, b.getWidth() - 0.3f * h, h - 0.3f * h);
}

//==============================================================================
KXGateSettingsComponent::KXGateSettingsComponent (juce::AudioProcessorValueTreeState& state)
    : valueLabel ((*colours)[12], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.3f), 0.75f)
{
    valueLabel.numDecimals = 0;
    valueLabel.stripTrailingZero = false;
    setAccessibilityTexts();

    if (auto* enable = state.getParameter ("Gate-Enable"))
        enableListener = std::make_unique<ParameterListener> (enable, [this] (float) { applyEnableState(); }, true);

    for (auto* c : std::initializer_list<juce::Component*> { &title, &offLabel, &onLabel, &enableSwitch })
        addAndMakeVisible (c);

    if (state.getParameter ("Gate-Enable") != nullptr)
        enableAttachment = std::make_unique<SliderAttachment> (state, "Gate-Enable", enableSwitch);

    for (auto* c : std::initializer_list<juce::Component*> { &softLabel, &hardLabel, &modeSwitch })
        addAndMakeVisible (c);

    if (state.getParameter ("Gate-Mode") != nullptr)
        modeAttachment = std::make_unique<SliderAttachment> (state, "Gate-Mode", modeSwitch);

    // This must follow the attachments: creating one turns the double-click return on with the
    // parameter's default, and a double click would then also reset a switch that its two clicks
    // toggle.
    enableSwitch.setDoubleClickReturnValue (false, 0.0);
    modeSwitch.setDoubleClickReturnValue (false, 0.0);

    meter.drawGlow = true;
    meter.scale = scale;
    // The meter is added before the slider so that the marker is painted on top of it.
    addAndMakeVisible (meter);
    addAndMakeVisible (thresholdSlider);
    meter.slider = &thresholdSlider;

    if (state.getParameter ("Gate-Threshold") != nullptr)
        thresholdAttachment = std::make_unique<SliderAttachment> (state, "Gate-Threshold", thresholdSlider);

    // Added without being made visible, so the label stays hidden at first, as does the caption
    // below.
    addChildComponent (valueLabel);
    thresholdSlider.valueLabel = &valueLabel;
    addAndMakeVisible (dotButton);
    addChildComponent (caption);
    dotButton.caption = &caption;

    dotButton.onClick = [this] {
        // The attachment supplies the default as the slider's double-click value; with no
        // Gate-Threshold parameter, nothing here enables it.
        if (thresholdSlider.isDoubleClickReturnEnabled())
            thresholdSlider.setValue (thresholdSlider.getDoubleClickReturnValue(), juce::sendNotificationAsync);
    };

    // The switch now holds the parameter's value, so this brings the dependent controls into line
    // with it.
    applyEnableState();
}

KXGateSettingsComponent::~KXGateSettingsComponent()
{
    // The listener's callback uses the meter and the threshold slider, which are declared after it
    // and would be destroyed before it. Dropping it first keeps the callback from reaching
    // destroyed members.
    enableListener.reset();
}

void KXGateSettingsComponent::setAccessibilityTexts()
{
    const auto& names = *componentNames;
    names[KXComponentNames::gateOnOff].applyTo (enableSwitch);
    names[KXComponentNames::gateMode].applyTo (modeSwitch);
    names[KXComponentNames::gateThreshold].applyTo (thresholdSlider);
    names[KXComponentNames::gateReset].applyTo (dotButton);
}

void KXGateSettingsComponent::checkAndTriggerGateClipping (bool clipped)
{
    if (! clipped || ! meter.isLit)
        return;

    // A further clip renews the time; a call with false leaves an existing mark alone.
    meter.clipTimeMs = juce::Time::currentTimeMillis();
    meter.clipMark = true;
    meter.repaint();
}

// Reads the switch, not the value passed to the listener. The reset dot is not disabled, so the
// threshold can be reset while the gate is off.
void KXGateSettingsComponent::applyEnableState()
{
    const bool enabled = isGateEnabled();
    thresholdSlider.setEnabled (enabled);
    meter.isLit = enabled;
    // isLit is a plain field, so changing it does not redraw the meter by itself.
    meter.repaint();
    modeSwitch.setEnabled (enabled);
    const auto textColour = (*colours)[enabled ? 12 : 14];
    softLabel.setColour (juce::Label::textColourId, textColour);
    hardLabel.setColour (juce::Label::textColourId, textColour);
}

void KXGateSettingsComponent::paint (juce::Graphics& g)
{
    const auto b = localFloatBounds;
    const float m = 0.01f * b.getHeight();
    g.setColour ((*colours)[1]);
    g.fillRoundedRectangle (b.reduced (m), 0.015f * (b.getHeight() - 2.0f * m));
}

void KXGateSettingsComponent::resized()
{
    const auto b = localFloatBounds;
    const float x0 = b.getX(), y0 = b.getY(), W = b.getWidth(), H = b.getHeight();
    // The title is sized from the parent's height, or from the component's own when it has no
    // parent yet.
    const float P = getParentComponent() != nullptr ? (float) getParentComponent()->getHeight() : H;
    const auto& f = *fonts;

    const float th = 0.108f * P;
    title.setFont (f[2].withHeight (th));
    title.setColour (juce::Label::textColourId, (*colours)[12]);
    title.setBoundsFloat (x0 + 0.25f * W, y0 + 0.5f * th, 0.5f * W, th);

    const float rowY = y0 + 0.4f * H, g = 0.01f * W, lw = 0.35f * H, lh = 0.1f * H, sl = 0.18f * H, st = 0.09f * H;
    // Two groups of label, gap, switch, gap, label, with 0.04 W between them. For W = 1000 and H =
    // 280 a group takes 266.4, the row 572.8, and x starts at 213.6.
    const float total = 0.04f * W + 2.0f * (2.0f * lw + 2.0f * g + sl);
    float x = x0 + 0.5f * (W - total);

    // Both helpers advance x, so the order of the calls below is the order on screen from left to
    // right.
    const auto placeLabel = [&] (OpalineLabel& label) {
        label.setFont (f[2].withHeight (lh));
        label.setBoundsFloat (x, rowY - 0.5f * lh, lw, lh);
        x += lw;
    };
    const auto placeSwitch = [&] (SettingsTwoPositionSwitch& s) {
        x += g;
        s.setBoundsFloat (x, rowY - 0.5f * st, sl, st);
        x += sl + g;
    };

    // The soft and hard labels get no colour here, because applyEnableState owns it and a resize
    // would otherwise undo their dimming.
    offLabel.setColour (juce::Label::textColourId, (*colours)[12]);
    onLabel.setColour (juce::Label::textColourId, (*colours)[12]);
    placeLabel (offLabel);
    placeSwitch (enableSwitch);
    placeLabel (onLabel);
    x += 0.04f * W;
    placeLabel (softLabel);
    placeSwitch (modeSwitch);
    placeLabel (hardLabel);

    const float V = y0 + 0.7f * H, t = 0.55f * 0.125f * H;
    // Centres the visible track, the gap and the clip mark as one unit, then steps back half a
    // marker because the track begins that far inside the slider.
    const float xm = x0 + 0.5f * (W - (0.0022f * W + (0.506f * W - t) + 0.022f * W)) - 0.5f * t;
    meter.setBoundsFloat (xm, V - 0.012f * H, 0.55f * W, 0.024f * H);
    thresholdSlider.setBoundsFloat (xm, V - 0.1125f * H, 0.506f * W, 0.125f * H);
    valueLabel.labelWidth = 0.1875f * H;
    valueLabel.labelHeight = 0.09375f * H;
    valueLabel.labelGap = 0.009375f * H;

    // The same formula as getMarkerCentreX, applied to the default threshold, so the dot sits
    // below the marker's reset position.
    const float xd = xm + 0.5f * t + scale.proportionOf (scale.defaultThreshold) * (0.506f * W - t);
    const float d = 0.05f * H, dotY = V + 0.075f * H;
    dotButton.setBoundsFloat (xd - 0.5f * d, dotY - 0.5f * d, d, d);

    const float ch = 0.09375f * H, cw = 5.15f * ch;
    // The caption ends 0.6 d to the left of the dot's edge, so it does not cover the dot.
    caption.setBoundsFloat (xd - 1.1f * d - cw, dotY - 0.5f * ch, cw, ch);
}

//==============================================================================
KXGateSettingsWindow::KXGateSettingsWindow (juce::AudioProcessorValueTreeState& state)
    : PopupWrapper (std::make_unique<KXGateSettingsComponent> (state))
{
    // A non-owning pointer: the wrapper was given the component and keeps it.
    gateComponent = dynamic_cast<KXGateSettingsComponent*> (getContent());
    contentHeightRatio = 0.28f;
    drawPanel = false;
    quitButtonOffset = 5.0f;
    quitButtonOverhang = 0.65f;
}
