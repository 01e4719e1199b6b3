/*
 * Checks how a change travels from a juce::AudioParameterFloat through ParameterListener to a
 * callback that records the values it gets. With true as the third constructor argument a change
 * waits for the next timer tick, and with false it arrives during the notification itself. The
 * tests call timerCallback() directly, so no message loop has to run and the number of ticks is
 * exact.
 */
#include "KX_core/parameters/ParameterListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct ListenerFixture : ::testing::Test
{
    juce::AudioParameterFloat parameter { juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 0.5f };
    std::vector<float> delivered;
    // Captures the fixture, which outlives the listeners because they are locals of the test
    // bodies.
    std::function<void (float)> record = [this] (float v) { delivered.push_back (v); };
};
} // namespace

TEST_F (ListenerFixture, DeferredChangesAreCoalescedIntoOneCallbackWithTheLastValue)
{
    ParameterListener listener (&parameter, record, true);
    EXPECT_EQ (listener.getTimerInterval(), 100);

    for (int i = 1; i <= 10; ++i)
        parameter.setValueNotifyingHost ((float) i / 10.0f);

    EXPECT_TRUE (delivered.empty()); // nothing reaches the callback outside the timer

    listener.timerCallback();
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_FLOAT_EQ (delivered[0], 1.0f);
    EXPECT_EQ (listener.getTimerInterval(), 20);

    // The first tick used up the pending change, so a tick with nothing new must not deliver 1.0
    // again.
    listener.timerCallback();
    EXPECT_EQ (delivered.size(), 1u);
}

TEST_F (ListenerFixture, PollingSlowsDownInTenMillisecondStepsToTwoHundredFifty)
{
    ParameterListener listener (&parameter, record, true);
    parameter.setValueNotifyingHost (0.3f);
    listener.timerCallback();

    std::vector<int> periods { listener.getTimerInterval() };
    for (int i = 0; i < 26; ++i)
    {
        listener.timerCallback();
        periods.push_back (listener.getTimerInterval());
    }

    std::vector<int> expected;
    // 20 to 250 in steps of 10 gives 24 periods. The first reading plus 26 ticks gives 27, so the
    // loop below adds three more at 250.
    for (int p = 20; p <= 250; p += 10)
        expected.push_back (p);
    while (expected.size() < periods.size())
        expected.push_back (250);
    EXPECT_EQ (periods, expected);

    // A change during the slow-down brings the next period straight back to 20 ms.
    parameter.setValueNotifyingHost (0.7f);
    listener.timerCallback();
    EXPECT_EQ (listener.getTimerInterval(), 20);
    EXPECT_EQ (delivered.size(), 2u);
}

TEST_F (ListenerFixture, ImmediateModeCallsAtOnceAndGesturesCallNothing)
{
    ParameterListener listener (&parameter, record, false);
    EXPECT_FALSE (listener.isTimerRunning());

    parameter.beginChangeGesture();
    parameter.endChangeGesture();
    EXPECT_TRUE (delivered.empty());

    parameter.setValueNotifyingHost (0.25f);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_FLOAT_EQ (delivered[0], 0.25f);
}

TEST_F (ListenerFixture, NullParameterRunsItsTimerAndNeverCalls)
{
    ParameterListener listener (nullptr, record, true);
    EXPECT_TRUE (listener.isTimerRunning());
    for (int i = 0; i < 5; ++i)
        listener.timerCallback();
    EXPECT_TRUE (delivered.empty());
}

TEST_F (ListenerFixture, DestroyingWithAPendingChangeDeliversNothing)
{
    {
        // The inner scope destroys the listener before its timer has ticked. Had it stayed
        // registered, the second change would call into a dead object.
        ParameterListener listener (&parameter, record, true);
        parameter.setValueNotifyingHost (0.9f);
    }
    parameter.setValueNotifyingHost (0.1f); // no longer a listener
    EXPECT_TRUE (delivered.empty());
}
