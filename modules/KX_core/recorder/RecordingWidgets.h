#pragma once

#include "KX_core/buttons/SVGToggleButton.h"
#include "KX_core/widgets/SVGImage.h"

#include <functional>

/** The red dot on the record button: lit while idle, blinking once a second while recording
    (its timer runs at 2 Hz and toggles it). */
class RecRedCircleIndicator : public SVGImage,
                              public juce::Timer
{
public:
    RecRedCircleIndicator();
    ~RecRedCircleIndicator() override { stopTimer(); }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    bool isLit = true;
    /** Runs after each blink step (the editor checks there whether the take is still running). */
    std::function<void()> onTick = [] {};
};

/** Opens the recordings folder. After a save it lights at once and toggles blinkLimit times at
    the timer's rate, then goes dark. */
class RecordingFolderButton : public SVGToggleButton,
                              public juce::Timer
{
public:
    RecordingFolderButton();
    ~RecordingFolderButton() override { stopTimer(); }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void timerCallback() override;

    /** Lights the button and starts blinking at ticksPerSecond. */
    void startBlinking (int ticksPerSecond = 4);

    bool blinkOn = false;
    int blinkCount = 0;
    int blinkLimit = 6;
};
