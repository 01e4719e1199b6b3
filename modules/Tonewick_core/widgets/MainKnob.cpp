/*
 * Shows a knob as a strip of pre-rendered frames, choosing one by the slider's proportion, and
 * adds keys for reset, range ends and single steps.
 */
#include "Tonewick_core/widgets/MainKnob.h"

#include "Tonewick_core/assets/TonewickImageAssets.h"

MainKnob::MainKnob (const juce::String& assetPrefix, int lastFrame) : lastFrameNumber (lastFrame)
{
    // The last frame is included, so lastFrame + 1 images are loaded.
    for (int frame = 0; frame <= lastFrameNumber; ++frame)
        normalImages.add (new juce::Image (getKnobDialImageFromAssetsForNo (frame, assetPrefix.toStdString())));

    setWantsKeyboardFocus (true);
}

int MainKnob::frameIndexForProportion (int lastFrame, double proportion)
{
    // The cast truncates: with a last frame of 100, 0.999 gives 99 and only 1.0 reaches 100.
    return (int) ((double) lastFrame * proportion);
}

void MainKnob::paint (juce::Graphics& g)
{
    const double proportion = valueToProportionOfLength (getValue());
    drawFrame (g, frameIndexForProportion (lastFrameNumber, proportion), localFloatBounds);
}

bool MainKnob::keyPressed (const juce::KeyPress& key)
{
    juce::Slider::keyPressed (key);

    // Key combinations are reported as unhandled, so a parent can still use them.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const int code = key.getKeyCode();
    double newValue;

    if (code == juce::KeyPress::deleteKey)
        newValue = getDoubleClickReturnValue();
    else if (code == juce::KeyPress::homeKey)
        newValue = getMinimum();
    else if (code == juce::KeyPress::endKey)
        newValue = getMaximum();
    else if (code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey)
    {
        const double interval = getInterval();

        // An interval of 0 means a continuous slider, which has no step to move by.
        if (interval == 0.0)
            return false;

        newValue = getValue() + (code == juce::KeyPress::pageUpKey ? interval : -interval);
    }
    else
        return false;

    // setValue() keeps the result within the range, so a step past either end stays at the limit.
    // Listeners are called before it returns.
    setValue (newValue, juce::sendNotificationSync);
    return true;
}
