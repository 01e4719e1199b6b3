#pragma once

#include "KX_core/buttons/SvgButton.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/tuner_display/FineTuneSlider.h"
#include "KX_core/tuner_display/TunerAssets.h"
#include "KX_core/tuner_display/TunerMaths.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

/** The tuner's mute toggle, drawn from the two frames (off above, on below) of its image. */
class TunerMuteButton : public FloatPrecisionToggleButton
{
public:
    /** Takes the two frames (decoded once per process); called when the tuner is first shown. */
    void loadImages();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::Image offImage, onImage;
};

/** The tuner display: the played note as an image of its name, its deviation on an arc of 21
    lamps of 5 cents each, a red arrow over the centre within 1.5 cents, the mute button and the
    reference-pitch control. The editor feeds setNote at 30 Hz while the pop-up is shown; the
    lamps glide toward the reading at 60 Hz. */
class TunerComponent : public FloatPrecisionComponent,
                       public juce::Timer
{
public:
    explicit TunerComponent (juce::AudioProcessorValueTreeState& state);
    ~TunerComponent() override;

    /** Takes its images (decoded once per process, usually in the background by then): called
        when the pop-up is first shown, so that opening the editor does not wait for them. */
    void loadImages();

    /** A pitch in Hz from the engine, or -1 (none). */
    void setNote (float frequency);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    const TunerMaths::DisplayState& getDisplayState() const noexcept { return display; }
    /** "E" ... "Dsharp", or "-" when no note is shown. */
    juce::String getCurrentNoteName() const;
    const std::array<juce::Rectangle<float>, TunerMaths::numLamps>& getDiodeBounds() const noexcept { return diodeBounds; }
    juce::Rectangle<float> getBackgroundBounds() const noexcept { return backgroundBounds; }
    juce::Rectangle<float> getNoteImageBounds() const;
    juce::Rectangle<float> getArrowBounds() const;

    TunerMuteButton muteButton;
    FineTuneSliderExtended fineTuneSlider;
    TunerLookAndFeel lookAndFeel;
    juce::SharedResourcePointer<TunerComponentNames> names;

    juce::Image backgroundImage, arrowImage;
    static const std::array<const char*, TunerMaths::numNotes> noteNames;
    std::array<juce::Image, TunerMaths::numNotes> noteImages;

    float referencePitch = 440.0f;
    TunerMaths::GlideTimes glideTimes;

    std::function<void (bool)> muteButtonClicked = [] (bool) {};
    std::function<void (float)> onFineTuneValueChange = [] (float) {};
    std::function<void (float)> onSmoothingTimeChange = [] (float) {};
    std::function<void (int)> onConfirmationThresholdChange = [] (int) {};

    /** Where each lamp stands, as fractions of the lamp area (x, y, width, height). */
    static const std::array<std::array<float, 4>, TunerMaths::numLamps> diodeLayout;

private:
    void drawLamp (juce::Graphics&, int lamp, float level) const;

    TunerMaths::DisplayState display;
    juce::Rectangle<float> backgroundBounds, diodeArea;
    std::array<juce::Rectangle<float>, TunerMaths::numLamps> diodeBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerComponent)
};

/** The floating tuner: a borderless frame around the display at its bottom, with the quit button
    on the display's top-right corner. */
class TunerPopupWindow : public PopupWrapper
{
public:
    explicit TunerPopupWindow (juce::AudioProcessorValueTreeState& state);

    /** The display's height as a fraction of its width. */
    static constexpr float displayAspect = 0.30169f;

    void placeComponents() override;
    juce::Rectangle<float> getQuitButtonAnchorBounds() const override;
    void visibilityChanged() override;

    TunerComponent* const tunerComponent;
};

/** The toolbar button that opens the tuner. */
class TunerButton : public SvgButton
{
public:
    TunerButton();
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> additionalOnMouseDown = [] {};
};
