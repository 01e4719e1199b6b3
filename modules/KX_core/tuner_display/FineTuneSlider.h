#pragma once

#include "KX_core/tuner_display/TunerAssets.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"
#include "KX_core/widgets/OpalineLabel.h"

#include <functional>

/** The reference-pitch slider's keys: Delete, Home, End, Page Up and Page Down, none with a
    modifier. */
class FineTuneSlider : public FloatPrecisionVerticalSlider
{
public:
    bool keyPressed (const juce::KeyPress& key) override;
};

/** A small arrow button beside the reference pitch; steps the value on press. */
class FineTuneUpDownButton : public FloatPrecisionTextButton
{
public:
    enum class Direction
    {
        up,
        down
    };

    explicit FineTuneUpDownButton (Direction direction);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> additionalOnMouseDown = [] {};

    const Direction direction;
    juce::Image normalImage, hoverImage, downImage;
};

/** The reference-pitch control: "N Hz" with two arrow buttons over an invisible vertical slider.
    Dragging over it changes the value, the arrows step by one, a double click edits the number
    in place (at most three digits; the typed value is clamped to the range). */
class FineTuneSliderExtended : public FineTuneSlider
{
public:
    FineTuneSliderExtended();

    void paint (juce::Graphics&) override {}
    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void attachValueLabel();
    /** Shows value + " Hz" without touching the slider or notifying anyone. */
    void setValueLabelValue (int value);

    /** Called after every value change, once the label shows the new value. */
    std::function<void()> onValueChangeExtra = [] {};
    std::function<void()> onDoubleClick = [] {};

    juce::SharedResourcePointer<TunerFonts> fonts;
    juce::SharedResourcePointer<TunerColors> colours;
    FineTuneUpDownButton upButton { FineTuneUpDownButton::Direction::up };
    FineTuneUpDownButton downButton { FineTuneUpDownButton::Direction::down };
    OpalineLabel valueLabel { "fineTuneValueLabel", "_ Hz", juce::Justification::centredLeft };

private:
    void showValueInLabel();
};

/** The tuner's look: the number is edited in place, over the tuner's own background. */
class TunerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
};
