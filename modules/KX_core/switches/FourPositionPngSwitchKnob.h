#pragma once

#include "KX_core/image_assets/KXImageAssetComponent.h"
#include "KX_core/value_popups/KXPopupLabelKnob.h"

/** A knob-style switch of four positions drawn from one frame each (values 1 … 4 show frames
    0 … 3); a click advances one position, a drag turns it like a knob. A product that uses it
    supplies the frames, the range and when it is ready to draw. */
class FourPositionPngSwitchKnob : public KXPopupLabelKnob,
                                  public KXImageAssetComponent
{
public:
    using KXPopupLabelKnob::KXPopupLabelKnob;

    /** The frame for a value: 0 for values up to 1, then one per whole position up to frame 3. */
    static int frameIndexForValue (double value);

    void mouseUp (const juce::MouseEvent& e) override;
    /** A double-click neither resets nor edits the value. */
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;

    bool isReadyToDraw = false;
};
