#include "Tonewick_core/skin/TwoPositionSwitchKnob.h"
#include "kx_ui_loader/components/SkinDrawing.h"

#include <gtest/gtest.h>

using namespace KorvaneDigital::UILoading;

TEST (TwoPositionSwitchKnob, ClickThresholdFollowsTheShownSizeNotTheDesignSize)
{
    TwoPositionSwitchKnob knob ("Pedal Switch", {});
    knob.getProperties().set (SkinProperties::height, 200); // laid out at the design size
    EXPECT_TRUE (knob.isClick (29));                          // not shown yet: the layout height stands in

    knob.setBounds (0, 0, 40, 40); // the window shows the skin at a fifth of its design size
    EXPECT_TRUE (knob.isClick (5));
    EXPECT_FALSE (knob.isClick (10)); // a quarter of the switch is a drag, not a click
}
