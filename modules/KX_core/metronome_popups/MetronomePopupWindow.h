/*
 * Declares the pop-up with its widgets and callbacks as public members, so that an owner can both
 * listen to it and write into it. Values set on the tempo and volume sliders with a notification
 * come back through the callbacks, just as a user's drag would. The beat count is different: it is
 * a plain number, and the screen follows once refreshBeatsButtons is called.
 */
#pragma once

#include "KX_core/metronome_popups/MetronomeWidgets.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/widgets/OpalineLabel.h"

#include <functional>

/** The metronome's control surface. It keeps no metronome state of its own beyond what its
    widgets show: every action leaves through one of the callbacks below, which the editor
    connects to the engine, writing the engine's answer back into the widgets. */
class MetronomePopupWindow : public KXPopupWindow
{
public:
    /* These limits bound both tempo controls, so the fader and the number slider cannot disagree
       about a legal value. */
    static constexpr int minimumBpm = 40, maximumBpm = 300;
    static constexpr int minimumBeats = 2, maximumBeats = 13;

    MetronomePopupWindow();
    ~MetronomePopupWindow() override;

    void setAccessibilityTexts();
    void addComponents() override;
    void placeComponents() override;
    void setLambdas();
    void refreshBeatsButtons();
    /** Hides the volume slider and darkens its button. */
    void closeVolumeSlider();

    bool keyPressed (const juce::KeyPress&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /* Each callback starts as an empty lambda and is called without a check. Replace it with
       another callable, not with nullptr, since calling an empty std::function throws. */
    std::function<void()> backgroundClicked = [] {};
    std::function<void()> tapTempoButtonClicked = [] {};
    std::function<void()> noteButtonClicked = [] {};
    std::function<void()> trainerButtonClicked = [] {};
    std::function<void()> soundButtonClicked = [] {};
    std::function<void()> volumeButtonClicked = [] {};
    std::function<void()> playButtonClicked = [] {};
    std::function<void()> pauseButtonClicked = [] {};
    /* Gets whole beats per minute and can repeat a value, so a handler should tolerate duplicates. */
    std::function<void (int)> bpmSliderValueChanged = [] (int) {};
    std::function<void (int)> beatsButtonClicked = [] (int) {};
    /* Gets the dot's index, counted from 0. */
    std::function<void (int)> accentDotClicked = [] (int) {};
    std::function<void (float)> volumeValueChanged = [] (float) {};

    juce::SharedResourcePointer<MetronomeFonts> metronomeFonts;
    juce::SharedResourcePointer<MetronomeColors> metronomeColors;
    int numberOfBeats = 4;

    OpalineCentredLabel bpmTextLabel { "bpmTextLabel", "BPM" };
    /* Starts at 120 and accepts three typed digits, enough for the maximum of 300. */
    MetronomeVerticalTextSlider bpmValueSlider { minimumBpm, maximumBpm, 120, 3 };
    OpalineCentredLabel bpmValueLabel { "bpmValueLabel", "---" };
    MetronomeTapTempoButton tapTempoButton;
    MetronomePopupPlayButton playButton;
    MetronomePopupPauseButton pauseButton;
    MetronomeBpmHorizontalSlider bpmFader;
    MetronomePopupMinusButton bpmMinusButton;
    MetronomePopupPlusButton bpmPlusButton;
    MetronomePopupDotsComponent dotsComponent;
    OpalineCentredLabel beatsLabel { "beatsLabel", "_" };
    OpalineCentredLabel beatsTxtLabel { "beatsTxtLabel", "BEATS" };
    MetronomePopupMinusButton beatsMinusButton;
    MetronomePopupPlusButton beatsPlusButton;
    MetronomeNoteButton noteButton;
    MetronomeTrainerButton trainerButton;
    MetronomeSoundButton soundButton;
    MetronomeVolumeButton volumeButton;
    MetronomePopupSlider volumeSlider;

private:
    void stepFader (int step);
};
