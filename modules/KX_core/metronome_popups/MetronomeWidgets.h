#pragma once

#include "KX_core/buttons/SVGToggleButton.h"
#include "KX_core/names/KXComponentNames.h"
#include "KX_core/theme/KXColors.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

#include <array>
#include <functional>
#include <memory>

/** The metronome's text font (Montserrat Regular). Shared through juce::SharedResourcePointer. */
struct MetronomeFonts
{
    MetronomeFonts();
    juce::Font textFont;
};

/** The metronome's PNG images by name ("FaderHandle", "FaderHoverHandle"), decoded once and kept
    in JUCE's image cache; an unknown name gives an invalid image. */
juce::Image getMetronomeImageFromAssets (const juce::String& name);

//==============================================================================
/** A number that changes by dragging up and down, and can be typed after a double click. The
    slider itself is invisible: the label attached to it, lying under it, shows the value. */
class MetronomeVerticalTextSlider : public FloatPrecisionMinimalSlider
{
public:
    MetronomeVerticalTextSlider (int minimum, int maximum, int defaultValue, int maxDigits);

    /** Makes label the slider's visible face: it shows the value and takes typed values, clamped
        to the range. */
    void attachValueLabel (juce::Label& label);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}

    std::function<void()> onDoubleClick = [] {}, onMouseEnter = [] {}, onMouseExit = [] {}, onMouseDown = [] {},
                          onMouseUp = [] {}, onValueChangeExtra = [] {};

    juce::SharedResourcePointer<MetronomeFonts> fonts;
    juce::SharedResourcePointer<MetronomeColors> colours;
    const int minimum, maximum, defaultValue, maxDigits;
};

/** "TAP TEMPO" on a rounded grey face. */
class MetronomeTapTempoButton : public FloatPrecisionTextButton
{
public:
    MetronomeTapTempoButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::SharedResourcePointer<MetronomeColors> colours;
    juce::SharedResourcePointer<MetronomeFonts> fonts;
};

/** The metronome's drawn buttons: play, pause, minus and plus, one shape in one colour. */
class MetronomeShapeButton : public FloatPrecisionTextButton
{
public:
    enum class Shape { play, pause, minus, plus };
    explicit MetronomeShapeButton (Shape shapeToDraw);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    juce::Colour getShapeColour (bool highlighted, bool down) const;

    const Shape shape;
    juce::SharedResourcePointer<MetronomeColors> colours;
};

struct MetronomePopupPlayButton : MetronomeShapeButton { MetronomePopupPlayButton() : MetronomeShapeButton (Shape::play) {} };
struct MetronomePopupPauseButton : MetronomeShapeButton { MetronomePopupPauseButton() : MetronomeShapeButton (Shape::pause) {} };
struct MetronomePopupMinusButton : MetronomeShapeButton { MetronomePopupMinusButton() : MetronomeShapeButton (Shape::minus) {} };
struct MetronomePopupPlusButton : MetronomeShapeButton { MetronomePopupPlusButton() : MetronomeShapeButton (Shape::plus) {} };

/** The tempo fader: a thin double bar and a handle image. */
class MetronomeBpmHorizontalSlider : public FloatPrecisionHorizontalSlider
{
public:
    MetronomeBpmHorizontalSlider();
    void paint (juce::Graphics&) override;

    juce::SharedResourcePointer<MetronomeColors> colours;
    juce::Image handle, hoverHandle;
};

/** The click volume: a white bar with a triangle pointing down at the value. */
class MetronomePopupSlider : public FloatPrecisionHorizontalSlider
{
public:
    MetronomePopupSlider();
    void paint (juce::Graphics&) override;

    juce::Path handlePath;
};

/** One beat of the dots row: a ring, filled while it is the current beat, with an accent mark
    and an outer ring when accented. A click toggles the accent (through the owner). */
class MetronomeClickIndicator : public FloatPrecisionTextButton
{
public:
    explicit MetronomeClickIndicator (bool accented);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::SharedResourcePointer<MetronomeColors> colours;
    juce::SharedResourcePointer<MetronomeFonts> fonts;
    bool isCurrentBeat = false;
    bool isAccented = false;
};

/** One dot per beat (2 to 13), centred with the spacing that 13 dots would have. */
class MetronomePopupDotsComponent : public FloatPrecisionComponent
{
public:
    static constexpr int maxDots = 13;

    MetronomePopupDotsComponent();

    void resized() override;
    void refreshDotsVisibility();
    void resetActiveDots();
    void setNoActiveDot();
    void setAccessibilityTexts();

    /** Left edge of dot i in the row's own coordinates (for numberOfDots dots). */
    float dotLeft (int i) const noexcept;

    std::function<void (int)> accentDotClicked = [] (int) {};
    juce::SharedResourcePointer<KXComponentNames> componentNames;
    std::array<std::unique_ptr<MetronomeClickIndicator>, maxDots> indicators;
    std::array<MetronomeClickIndicator*, maxDots> dots {};
    int numberOfDots = 7;
    int activeDot = 0;
    float dotHeight = 1.0f, dotWidth = 1.0f, dotY = 1.0f, dotGap = 1.0f;

private:
    void placeDots();
};

/** A round icon button of the pop-up's lower row, with a hover frame. */
class MetronomePopupCircleTextButton : public FloatPrecisionTextButton
{
public:
    MetronomePopupCircleTextButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    virtual void resetIcon() {}

    std::unique_ptr<juce::Drawable> hoverFrame, icon;
    bool isLit = false;

protected:
    void setIcon (const char* resourceName);
};

class MetronomeNoteButton : public MetronomePopupCircleTextButton
{
public:
    void resetIcon() override;
    int iconIndex = 0;
};

class MetronomeSoundButton : public MetronomePopupCircleTextButton
{
public:
    void resetIcon() override;
    int iconIndex = 0;
};

class MetronomeTrainerButton : public MetronomePopupCircleTextButton
{
public:
    void resetIcon() override;
    bool trainerEnabled = false;
};

class MetronomeVolumeButton : public MetronomePopupCircleTextButton
{
public:
    void resetIcon() override;
};

/** The speed trainer's on/off tick. */
class MetronomeTrainerTickToggleButton : public FloatPrecisionToggleButton
{
public:
    MetronomeTrainerTickToggleButton();
    void resized() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::Path tick;
    juce::SharedResourcePointer<MetronomeColors> colours;
};

/** The toolbar's metronome button: a left click opens the pop-up, a right click starts or stops
    the metronome; while it plays the icon swings with the beat. */
class MetronomeAnimatedIconButton : public SVGToggleButton
{
public:
    MetronomeAnimatedIconButton();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    /** The image paintButton draws and its left edge as a fraction of the width. */
    juce::Drawable* currentImage (bool highlighted, bool down) const;

    std::function<void()> additionalOnMouseDown = [] {};
    std::function<void()> onRightClick = [] {};
    std::unique_ptr<juce::Drawable> swungImage;
    bool beatToggle = false;
    bool isPlaying = false;
};
