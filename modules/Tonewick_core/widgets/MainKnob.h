#pragma once

#include "KX_core/image_assets/KXImageAssetComponent.h"
#include "KX_core/value_popups/KXPopupLabelKnob.h"

/** The editor's main knob: a film strip of frames 0 … lastFrameNumber, frame = lastFrameNumber ×
    the value's proportion of the knob's travel, with the kit's value label. */
class MainKnob : public KXPopupLabelKnob,
                 public KXImageAssetComponent
{
public:
    /** Loads the frames assetPrefix000 … by number from the compiled-in film strips; a negative
        lastFrameNumber loads none. Frames that are not in the table stay as invalid images and
        draw nothing. */
    MainKnob (const juce::String& assetPrefix, int lastFrameNumber);

    /** The frame shown for a proportion of travel (0 … 1). */
    static int frameIndexForProportion (int lastFrameNumber, double proportion);

    void paint (juce::Graphics& g) override;

    /** Besides the slider's own keys (unmodified): delete returns to the default value, home and end
        go to the ends of the range, page up and down step by the slider's interval. */
    bool keyPressed (const juce::KeyPress& key) override;

    int lastFrameNumber;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainKnob)
};
