/*
 * Draws two images that blink on JUCE timers: a tick flips a flag and requests a repaint, and
 * painting reads the flag. The dot's timer is started and stopped by its owner, while the folder
 * button counts its steps and stops itself.
 */
#include "KX_core/recorder/RecordingWidgets.h"

RecRedCircleIndicator::RecRedCircleIndicator() : SVGImage ("RecRedCircleIndicator", "rec_circle_svg")
{
    setInterceptsMouseClicks (false, false);
}

void RecRedCircleIndicator::paint (juce::Graphics& g)
{
    if (isLit)
        SVGImage::paint (g);
}

void RecRedCircleIndicator::timerCallback()
{
    isLit = ! isLit;
    repaint();
    onTick();
}

//==============================================================================
RecordingFolderButton::RecordingFolderButton() : SVGToggleButton ("RecordingFolderButton", "folder_svg", "folder_hover_svg")
{
}

void RecordingFolderButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (auto* drawable = (blinkOn || highlighted || down) ? onDrawable.get() : offDrawable.get())
        drawable->drawWithin (g, localFloatBounds, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void RecordingFolderButton::startBlinking (int ticksPerSecond)
{
    blinkOn = true;
    blinkCount = 0;
    repaint();
    startTimerHz (ticksPerSecond);
}

void RecordingFolderButton::timerCallback()
{
    // With the default limit of 6 at 4 Hz, six toggles end lit again, and the seventh tick darkens
    // the button after 1.75 seconds.
    if (blinkCount < blinkLimit)
    {
        ++blinkCount;
        blinkOn = ! blinkOn;
    }
    else
    {
        blinkOn = false;
        stopTimer();
        blinkCount = 0;
    }

    repaint();
}
