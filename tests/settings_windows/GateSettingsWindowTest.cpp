/*
 * Checks the gate settings: the threshold scale as plain arithmetic, then the component's
 * switches, slider, meter and caption against a test processor's parameters. Changes are made from
 * both sides, by mouse events on the widgets and by setting parameters as a host does, with the
 * message loop run in between. The slider and the meter have to agree on where a dB value lies,
 * which ties several of the tests together.
 */
#include "KX_core/gate_window/KXGateSettingsComponent.h"
#include "family_base/FamilyTestProcessor.h"
#include "widget_kit/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Runs the message loop for the given time, so that queued clicks and updates are delivered before
// a check.
void pump (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// The members are destroyed in reverse order, so the component goes before the parent it was added
// to and the processor whose parameters it uses.
struct GateWindowFixture : ::testing::Test
{
    FamilyTest::Processor processor;
    juce::Component editor;
    std::unique_ptr<KXGateSettingsComponent> gate;

    void SetUp() override
    {
        editor.setSize (1000, 713);
        gate = std::make_unique<KXGateSettingsComponent> (processor.parameters);
        editor.addAndMakeVisible (*gate);
        // The height is 0.28 of the width, 840 * 0.28 = 235.2, the ratio the window itself uses.
        gate->setBoundsFloat (80.0f, 300.0f, 840.0f, 235.2f);
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }
};
} // namespace

TEST (GateThresholdScale, SkewedSoTheCentreSitsMidway)
{
    const GateThresholdScale scale { -127.0f, 20.0f, -70.0f, -70.0f };
    // The skew is the power that takes the centre to one half: -70 lies 57 / 147 = 0.388 of the
    // way up, and ln 0.5 / ln 0.388 gives 0.7316.
    EXPECT_NEAR (scale.getSkew(), 0.7316f, 1e-4f);

    // Values beyond either end are held at 0 or 1, as -200 and 25 show.
    const std::pair<float, float> table[] { { -127.0f, 0.0f }, { -200.0f, 0.0f }, { -70.0f, 0.5f }, { 20.0f, 1.0f }, { 25.0f, 1.0f } };

    for (const auto& [db, proportion] : table)
        EXPECT_NEAR (scale.proportionOf (db), proportion, 1e-5f) << db;

    // -30 lies 97 of 147 dB above the bottom, 0.66, which the skew raises to about 0.738.
    EXPECT_NEAR (scale.proportionOf (-30.0f), std::pow (97.0f / 147.0f, 0.7316f), 1e-3f);
    // -53.5 is the exact middle of -127 and 20, so no skew is needed.
    const GateThresholdScale linear { -127.0f, 20.0f, -53.5f, -60.0f };
    EXPECT_FLOAT_EQ (linear.getSkew(), 1.0f);
}

TEST_F (GateWindowFixture, ScaleMatchesTheParametersOwnMapping)
{
    auto& threshold = parameter ("Gate-Threshold");

    // The component keeps a scale of its own beside the parameter's range; if one is changed
    // without the other, slider and meter part, and this fails.
    for (float db : { -127.0f, -90.0f, -60.0f, -20.0f, 0.0f, 20.0f })
        EXPECT_NEAR (gate->scale.proportionOf (db), threshold.convertTo0to1 (db), 1e-4f) << db;
}

TEST_F (GateWindowFixture, ShortClickTogglesAltBlocksAndDoubleClickDoesNotReset)
{
    auto& s = gate->enableSwitch;
    const double before = s.getValue();
    const auto at = s.getLocalBounds().getCentre().toFloat();

    // With Alt held, the same click must leave the switch alone.
    s.mouseUp (widget_test::mouseEventOn (s, at, juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (s.getValue(), before);

    s.mouseUp (widget_test::mouseEventOn (s, at));
    EXPECT_NE (s.getValue(), before);
    pump();
    EXPECT_EQ (parameter ("Gate-Enable").getValue() >= 0.5f, s.getValue() >= 0.5);

    EXPECT_FALSE (gate->enableSwitch.isDoubleClickReturnEnabled());
    EXPECT_FALSE (gate->modeSwitch.isDoubleClickReturnEnabled());
    EXPECT_TRUE (gate->thresholdSlider.isDoubleClickReturnEnabled());
}

TEST_F (GateWindowFixture, EnableStateFollowsTheParameterFromTheHost)
{
    parameter ("Gate-Enable").setValueNotifyingHost (0.0f);
    // Waits longer than the default, giving a change that comes from the host time to reach the
    // widgets.
    pump (300);

    EXPECT_FALSE (gate->thresholdSlider.isEnabled());
    EXPECT_FALSE (gate->modeSwitch.isEnabled());
    EXPECT_FALSE (gate->meter.isLit);
    EXPECT_EQ (gate->softLabel.findColour (juce::Label::textColourId), juce::Colour (100, 100, 100));

    // A clip while the gate is off shows no mark.
    gate->checkAndTriggerGateClipping (true);
    EXPECT_FALSE (gate->meter.clipMark);

    // Disabled switches ignore clicks.
    const double mode = gate->modeSwitch.getValue();
    // The event is sent straight to the switch, past JUCE's own check for disabled components, so
    // the switch has to refuse it itself.
    gate->modeSwitch.mouseUp (widget_test::mouseEventOn (gate->modeSwitch, { 2.0f, 2.0f }));
    EXPECT_EQ (gate->modeSwitch.getValue(), mode);

    parameter ("Gate-Enable").setValueNotifyingHost (1.0f);
    pump (300);

    EXPECT_TRUE (gate->thresholdSlider.isEnabled());
    EXPECT_TRUE (gate->meter.isLit);
    EXPECT_EQ (gate->hardLabel.findColour (juce::Label::textColourId), juce::Colour (200, 200, 200));
    gate->checkAndTriggerGateClipping (true);
    EXPECT_TRUE (gate->meter.clipMark);
}

TEST_F (GateWindowFixture, DotResetsTheThresholdToItsDefault)
{
    auto& threshold = parameter ("Gate-Threshold");
    // Moves the threshold away from its default first, or the reset would have nothing to show.
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (-10.0f));
    pump();
    ASSERT_NEAR (gate->thresholdSlider.getValue(), -10.0, 0.5);

    gate->dotButton.triggerClick();
    pump();

    EXPECT_NEAR (threshold.getValue(), threshold.getDefaultValue(), 1e-6f);
    EXPECT_NEAR (gate->thresholdSlider.getValue(), KorvaneDigital::Core::Defaults::gateDefaultThreshold, 0.01);
}

TEST_F (GateWindowFixture, MeterFollowsTheThresholdScale)
{
    auto& meter = gate->meter;
    meter.level = 0.0f;
    const auto silent = meter.getGeometry();
    EXPECT_FLOAT_EQ (silent.litLength, 0.0f);
    // The track is shorter than the slider by 0.55 of the slider's height.
    EXPECT_NEAR (silent.trackLength, (float) gate->thresholdSlider.getWidth() - 0.55f * gate->thresholdSlider.localFloatBounds.getHeight(), 1e-3f);

    // 25 dB is above the scale's top of 20, so the lit part fills the track and goes no further.
    meter.level = juce::Decibels::decibelsToGain (25.0f);
    EXPECT_FLOAT_EQ (meter.getGeometry().litLength, meter.getGeometry().trackLength);

    meter.level = juce::Decibels::decibelsToGain (-30.0f);
    EXPECT_NEAR (meter.getGeometry().litLength / meter.getGeometry().trackLength, gate->scale.proportionOf (-30.0f), 1e-3f);

    // The marker sits over the same place on the meter for the same dB value.
    auto& threshold = parameter ("Gate-Threshold");
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (-30.0f));
    pump();
    // Both positions are in the gate component's coordinates, each child's x plus the place inside
    // it. One pixel of difference is allowed for rounding.
    const float markerX = (float) gate->thresholdSlider.getX() + gate->thresholdSlider.getMarkerCentreX();
    const float levelX = (float) meter.getX() + meter.getGeometry().start + meter.getGeometry().litLength;
    EXPECT_NEAR (markerX, levelX, 1.0f);
}

TEST_F (GateWindowFixture, CaptionShowsOnlyWhileOverTheDot)
{
    EXPECT_FALSE (gate->caption.isVisible());
    gate->dotButton.mouseEnter (widget_test::mouseEventOn (gate->dotButton, { 1.0f, 1.0f }));
    EXPECT_TRUE (gate->caption.isVisible());
    gate->dotButton.mouseExit (widget_test::mouseEventOn (gate->dotButton, { 1.0f, 1.0f }));
    EXPECT_FALSE (gate->caption.isVisible());
}

TEST_F (GateWindowFixture, UnlitMeterDrawsOnlyADarkTrack)
{
    auto& meter = gate->meter;
    meter.level = 1.0f;
    meter.clipMark = true;
    const int y = meter.getHeight() / 2;
    // A point in the clip mark: past the end of the track by 0.1 * 0.04 + 0.02 = 0.024 of the
    // meter's width.
    const int clipX = juce::roundToInt (meter.getGeometry().start + meter.getGeometry().trackLength + 0.1f * 0.04f * meter.localFloatBounds.getWidth()
                                        + 0.02f * meter.localFloatBounds.getWidth());

    auto lit = widget_test::snapshotOf (meter);
    EXPECT_EQ (lit.getPixelAt (clipX, y).getRed(), 0xe4);

    meter.isLit = false;
    // Level and clip mark are still set, so it is isLit alone that hides them: the track turns
    // dark and the place of the mark stays fully transparent.
    auto unlit = widget_test::snapshotOf (meter);
    EXPECT_EQ (unlit.getPixelAt (juce::roundToInt (meter.getGeometry().start) + 10, y), juce::Colour (42, 42, 42));
    EXPECT_EQ (unlit.getPixelAt (clipX, y).getAlpha(), 0);
}

TEST (GateSettingsWindow, WrapsTheComponentWithoutAPanel)
{
    FamilyTest::Processor processor;
    KXGateSettingsWindow window (processor.parameters);
    ASSERT_NE (window.gateComponent, nullptr);
    // The window draws no panel of its own and leaves the background to the component inside it.
    EXPECT_FALSE (window.drawPanel);
    EXPECT_FLOAT_EQ (window.contentHeightRatio, 0.28f);
    EXPECT_FLOAT_EQ (window.quitButtonOverhang, 0.65f);
    EXPECT_EQ (window.gateComponent->thresholdSlider.getName(), "Gate Threshold");
}
