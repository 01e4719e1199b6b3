/*
 * Draws the tuner display and hosts it in a pop-up window. setNote turns a frequency and the
 * current reference pitch into the shared DisplayState, a 60 Hz timer moves that state on, and the
 * paint methods only read it. The background is painted beneath the child controls, while the
 * arrow, note and lamps go on top of them. Images are fetched when the window first becomes
 * visible, so the component must cope with being laid out and painted without them.
 */
#include "KX_core/tuner_display/TunerComponent.h"

// DisplayState::nameIndex indexes both this table and noteImages, so the order must match the note
// resources in TunerAssets.cpp.
const std::array<const char*, TunerMaths::numNotes> TunerComponent::noteNames {
    "E", "F", "Fsharp", "G", "Gsharp", "A", "Asharp", "B", "C", "Csharp", "D", "Dsharp"
};

// The y fractions fall from 0.614 at the left end to 0.459 around the centre and rise again to
// 0.611, which forms the arc. Entry i belongs to lamp i of the image table.
const std::array<std::array<float, 4>, TunerMaths::numLamps> TunerComponent::diodeLayout { {
    { 0.093f, 0.614f, 0.043f, 0.114f }, { 0.129f, 0.58f, 0.046f, 0.107f },  { 0.168f, 0.55f, 0.047f, 0.105f },
    { 0.207f, 0.526f, 0.047f, 0.101f }, { 0.246f, 0.507f, 0.046f, 0.098f }, { 0.285f, 0.489f, 0.046f, 0.097f },
    { 0.324f, 0.477f, 0.046f, 0.094f }, { 0.364f, 0.468f, 0.044f, 0.091f }, { 0.403f, 0.462f, 0.045f, 0.088f },
    { 0.442f, 0.459f, 0.045f, 0.086f }, { 0.481f, 0.459f, 0.044f, 0.083f }, { 0.52f, 0.459f, 0.045f, 0.086f },
    { 0.559f, 0.462f, 0.044f, 0.088f }, { 0.598f, 0.468f, 0.045f, 0.091f }, { 0.637f, 0.477f, 0.045f, 0.094f },
    { 0.675f, 0.489f, 0.046f, 0.097f }, { 0.714f, 0.507f, 0.046f, 0.098f }, { 0.753f, 0.526f, 0.045f, 0.101f },
    { 0.791f, 0.55f, 0.046f, 0.105f },  { 0.83f, 0.58f, 0.046f, 0.107f },   { 0.87f, 0.611f, 0.043f, 0.114f },
} };

//==============================================================================
void TunerMuteButton::loadImages()
{
    // A valid offImage marks the work as done. If the strip could not be loaded, the next call
    // tries again.
    if (offImage.isValid())
        return;

    const auto strip = getTunerImageFromAssets ("TunerMuteButton");

    if (strip.isValid())
    {
        // The strip holds two 198 by 77 frames, with "on" starting at y = 77. Both clipped images
        // refer to the strip's pixels instead of copying them.
        offImage = strip.getClippedImage ({ 0, 0, 198, 77 });
        onImage = strip.getClippedImage ({ 0, 77, 198, 77 });
    }
}

void TunerMuteButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.drawImage (getToggleState() ? onImage : offImage, localFloatBounds, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
TunerComponent::TunerComponent (juce::AudioProcessorValueTreeState&)
{
    setLookAndFeel (&lookAndFeel);

    (*names)[TunerComponentNames::mute].applyTo (muteButton);
    (*names)[TunerComponentNames::pitch].applyTo (fineTuneSlider);
    addAndMakeVisible (muteButton);
    addAndMakeVisible (fineTuneSlider);

    // Without this, a plain click or the first click of a double click would make the value jump
    // to the pointer's position.
    fineTuneSlider.setSliderSnapsToMousePosition (false);
    // The range must be set before the value: a new JUCE slider runs from 0 to 10 and would clamp
    // 440 to 10.
    fineTuneSlider.setRange (400.0, 480.0, 1.0);
    fineTuneSlider.setSkewFactor (1.0);
    fineTuneSlider.setValue (referencePitch, juce::dontSendNotification);
    // The silent setValue above does not trigger onValueChange, so the label has to be written
    // separately.
    fineTuneSlider.setValueLabelValue ((int) referencePitch);

    // A new reference does not recalculate the note on show; it takes effect with the next
    // setNote.
    fineTuneSlider.onValueChangeExtra = [this]
    {
        referencePitch = (float) fineTuneSlider.getValue();
        onFineTuneValueChange (referencePitch);
    };

    muteButton.setClickingTogglesState (true);
    // The button has already toggled when onClick runs, so getToggleState() is the new state.
    muteButton.onClick = [this] { muteButtonClicked (muteButton.getToggleState()); };

    startTimerHz (60);
}

void TunerComponent::loadImages()
{
    // The background doubles as the "already loaded" flag, so later shows return here, and a
    // failed background is tried again.
    if (backgroundImage.isValid())
        return;

    for (int i = 0; i < TunerMaths::numNotes; ++i)
        noteImages[(size_t) i] = getTunerNoteImageFromAssets (i);

    backgroundImage = getTunerImageFromAssets ("TunerBackground");
    arrowImage = getTunerImageFromAssets ("TunerArrow");
    muteButton.loadImages();
    repaint();
}

TunerComponent::~TunerComponent()
{
    // lookAndFeel is a member and is destroyed before the child controls declared above it, so the
    // component has to let go of it first.
    setLookAndFeel (nullptr);
    stopTimer();
}

juce::String TunerComponent::getCurrentNoteName() const
{
    return display.nameIndex >= 0 ? juce::String (noteNames[(size_t) display.nameIndex]) : juce::String ("-");
}

void TunerComponent::setNote (float frequency)
{
    // The stored reference pitch is used here, so the same frequency can give another deviation
    // after the slider moves.
    TunerMaths::applyPitch (display, frequency, referencePitch);
    repaint();
}

void TunerComponent::timerCallback()
{
    // Repaints are tied to the result of the step, so the timer can keep running at 60 Hz without
    // redrawing every time.
    if (TunerMaths::glideStep (display, glideTimes))
        repaint();
}

//==============================================================================
void TunerComponent::resized()
{
    const auto b = localFloatBounds;
    const auto W = b.getWidth(), H = b.getHeight();

    const auto backgroundWidth = 0.9776728f * W;
    backgroundBounds = { b.getX() + (W - backgroundWidth) / 2.0f, b.getY() + 0.083f * H, backgroundWidth,
                         0.27228808f * backgroundWidth };

    // Lamp fractions refer to this inset area, not to the whole background. At W = 1000 and H =
    // 301.69 it starts at x = 22.16 and is 955.67 wide, which puts lamp 10 at about x = 481.8 with
    // a width of 42.
    diodeArea = backgroundBounds.reduced (0.011f * W, 0.037f * H);

    for (size_t i = 0; i < diodeBounds.size(); ++i)
    {
        const auto& f = diodeLayout[i];
        diodeBounds[i] = { diodeArea.getX() + f[0] * diodeArea.getWidth(), diodeArea.getY() + f[1] * diodeArea.getHeight(),
                           f[2] * diodeArea.getWidth(), f[3] * diodeArea.getHeight() };
    }

    const auto muteHeight = 0.11f * H;
    // The factor matches the 198 by 77 frames of the button image, so stretching it to fit does
    // not distort it.
    const auto muteWidth = 2.57f * muteHeight;
    muteButton.setBoundsFloat (b.getX() + W - 0.12475f * W - muteWidth, b.getY() + 0.789f * H, muteWidth, muteHeight);

    const auto pitchHeight = 0.078f * H;
    fineTuneSlider.setBoundsFloat (b.getX() + 0.13f * W, b.getY() + 0.805f * H, 3.8f * pitchHeight, pitchHeight);
}

juce::Rectangle<float> TunerComponent::getNoteImageBounds() const
{
    const auto b = localFloatBounds;
    const auto h = 0.155f * b.getHeight();
    const auto w = 1.481f * h;
    // The image is centred vertically on 0.755 of the height but reaches 0.3 of its width to the
    // left of the centre line and 0.7 to the right.
    return { b.getCentreX() - 0.3f * w, b.getY() + 0.755f * b.getHeight() - h / 2.0f, w, h };
}

juce::Rectangle<float> TunerComponent::getArrowBounds() const
{
    const auto b = localFloatBounds;
    const auto w = 0.024f * b.getWidth();
    // The height factor follows the 56 by 64 arrow image (64 / 56 = 1.143).
    return { b.getCentreX() - w / 2.0f, b.getY() + 0.5872f * b.getHeight(), w, 1.143f * w };
}

void TunerComponent::paint (juce::Graphics& g)
{
    g.drawImage (backgroundImage, backgroundBounds, juce::RectanglePlacement::stretchToFit);
}

void TunerComponent::paintOverChildren (juce::Graphics& g)
{
    if (const auto opacity = TunerMaths::arrowOpacity (display); opacity > 0.0f)
    {
        g.setOpacity (opacity);
        g.drawImage (arrowImage, getArrowBounds(), juce::RectanglePlacement::stretchToFit);
        // Opacity stays set on the graphics context, so without this reset a fading arrow would
        // also fade the note image.
        g.setOpacity (1.0f);
    }

    // While the state is idle the note image stays hidden, even if an index is still set.
    if (display.nameIndex >= 0 && ! display.isIdle)
        g.drawImage (noteImages[(size_t) display.nameIndex], getNoteImageBounds(), juce::RectanglePlacement::stretchToFit);

    const auto levels = TunerMaths::lampLevels (display);
    for (int lamp = 0; lamp < TunerMaths::numLamps; ++lamp)
        drawLamp (g, lamp, levels[(size_t) lamp]);
}

void TunerComponent::drawLamp (juce::Graphics& g, int lamp, float level) const
{
    // The strip is fetched through the image cache on every paint instead of being held in a
    // member.
    const auto strip = getTunerDiodeImageFromAssets (lamp);
    if (! strip.isValid())
        return;

    // Strips differ in size from lamp to lamp, so the frame height comes from the image itself.
    const auto frameHeight = strip.getHeight() / TunerMaths::framesPerLamp;
    const auto frames = TunerMaths::framesForLevel (level);

    auto drawFrame = [&] (int frame, float opacity)
    {
        // Skips invisible frames, and frame numbers past the last one, whose clip would lie below
        // the strip.
        if (opacity <= 0.0f || frame >= TunerMaths::framesPerLamp)
            return;
        g.setOpacity (opacity);
        g.drawImage (strip.getClippedImage ({ 0, frame * frameHeight, strip.getWidth(), frameHeight }),
                     diodeBounds[(size_t) lamp], juce::RectanglePlacement::stretchToFit);
    };

    // The upper frame is drawn over the lower one, so the two opacities blend neighbouring
    // brightness steps.
    drawFrame (frames.lowerFrame, frames.lowerOpacity);
    drawFrame (frames.upperFrame, frames.upperOpacity);
    g.setOpacity (1.0f);
}

//==============================================================================
TunerPopupWindow::TunerPopupWindow (juce::AudioProcessorValueTreeState& state)
    : PopupWrapper (std::make_unique<TunerComponent> (state)),
      tunerComponent (static_cast<TunerComponent*> (getContent()))
{
    // The tunerComponent pointer refers to the content that was handed to the base class, which is
    // constructed first. The ratio set here drives placeComponents.
    contentHeightRatio = displayAspect;
    drawPanel = false;
    quitButtonOffset = 4.0f;
    quitButtonOverhang = 0.45f;
}

void TunerPopupWindow::visibilityChanged()
{
    PopupWrapper::visibilityChanged();

    if (isVisible())
        tunerComponent->loadImages();
}

void TunerPopupWindow::placeComponents()
{
    // The display keeps its aspect within the room the overhanging quit button leaves free.
    const auto area = getContentArea();
    // The tighter dimension wins. An area of 1000 by 400 gives a height of 301.69 at full width;
    // 1000 by 200 gives 200 by about 663, centred horizontally and resting on the bottom.
    const auto h = juce::jmin (contentHeightRatio * area.getWidth(), area.getHeight());
    const auto w = h / contentHeightRatio;
    tunerComponent->setBoundsFloat (area.getX() + (area.getWidth() - w) / 2.0f, area.getBottom() - h, w, h);
}

juce::Rectangle<float> TunerPopupWindow::getQuitButtonAnchorBounds() const
{
    auto anchor = tunerComponent != nullptr ? tunerComponent->getBounds().toFloat() : getContentArea();

    if (auto* parent = getParentComponent())
    {
        // The trim scales with the parent's height: at 800, s is 24.8, so about 17.4 comes off the
        // top and 3 off the right. The limits keep a tiny display from getting a negative size.
        const auto s = 0.031f * (float) parent->getHeight();
        anchor.removeFromTop (juce::jmin (0.7f * s, anchor.getHeight()));
        anchor.setWidth (juce::jmax (0.0f, anchor.getWidth() - 0.12f * s));
    }

    return anchor;
}

//==============================================================================
TunerButton::TunerButton() : SvgButton ("TunerButton", "tuner_button") {}

void TunerButton::mouseDown (const juce::MouseEvent& e)
{
    // Runs for every press, including reserved chords, which then stop here and do not reach the
    // button's own click handling.
    additionalOnMouseDown();

    if (! isHostReservedMouseChord (e.mods))
        SvgButton::mouseDown (e);
}
