/*
 * Checks how parameter activity becomes lines in the debug window's log. Changes and gestures
 * first go into a pending queue, whichever thread they come from, and reach the log only when the
 * message loop runs or `flushPendingLines` is called. That is why the tests read the log both
 * before and after a flush: the order, the wording and the trimming all depend on it.
 */
#include "GraphViewTestSupport.h"

#include "nimbleworks/graph/ModuleDebugWindow.h"

using namespace graph_view_test;

TEST (ModuleDebugWindow, LogsParameterChangesAndGesturesInItsLineFormat)
{
    ViewTestModule module (named ("Amp"));
    Nimbleworks::ModuleDebugWindow window (module);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 500, 200));
    EXPECT_EQ (window.getLog(), juce::StringArray ("Parameter debug log started"));

    module.gain->beginChangeGesture();
    module.gain->setValueNotifyingHost (0.25f);
    module.gain->endChangeGesture();

    // From another thread the lines wait for the message thread.
    std::thread audio ([&] { module.gain->setValueNotifyingHost (0.125f); });
    audio.join();
    // The three lines from this thread are pending as well, so the log still holds only its
    // opening line.
    EXPECT_EQ (window.getLog().size(), 1);

    pumpMessages();
    // The quoted text is asked of the parameter itself, so the expected lines don't depend on how
    // it formats values. The number in brackets is the value with four decimals.
    const auto text = [&] (float value) { return static_cast<juce::AudioProcessorParameter&> (*module.gain).getText (value, 1024); };
    const juce::StringArray expected { "Parameter debug log started",
                                       "gesture \"Gain\" [0]: start",
                                       "parameter change \"Gain\" [0]: \"" + text (0.25f) + "\" (0.2500)",
                                       "gesture \"Gain\" [0]: end",
                                       "parameter change \"Gain\" [0]: \"" + text (0.125f) + "\" (0.1250)" };
    EXPECT_EQ (window.getLog(), expected);
}

TEST (ModuleDebugWindow, NamesAreCutTo30CharactersAndTheLogToItsNewest300Lines)
{
    ViewTestModule module (named ("Amp"));
    // Belongs to no processor, so its index is -1, which the log line shows in brackets.
    juce::AudioParameterFloat longName ({ "long", 1 }, "A parameter name longer than thirty characters", 0.0f, 1.0f, 0.0f);
    Nimbleworks::ModuleDebugWindow window (module);

    window.appendToLog ("gesture", longName, "start");
    window.flushPendingLines();
    EXPECT_EQ (window.getLog()[1], "gesture \"A parameter name longer than t\" [-1]: start");

    // 402 lines stay (not over the limit until the next update); the update after trims first.
    for (int i = 0; i < 400; ++i)
        window.appendToLog ("line", *module.gain, juce::String (i));
    window.flushPendingLines();
    ASSERT_EQ (window.getLog().size(), 402);

    // The previous flush found 2 lines, within the limit, and added 400. This one finds 402 and
    // drops the oldest 102, namely the opening line, the gesture line and numbers 0 to 99, then
    // adds its own: 301 lines, starting at 100.
    window.appendToLog ("line", *module.gain, "last");
    window.flushPendingLines();
    ASSERT_EQ (window.getLog().size(), 301);
    EXPECT_EQ (window.getLog()[0], "line \"Gain\" [0]: 100");
    EXPECT_EQ (window.getLog()[299], "line \"Gain\" [0]: 399");
    EXPECT_EQ (window.getLog()[300], "line \"Gain\" [0]: last");
}
