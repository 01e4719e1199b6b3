#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Nimbleworks
{
/** The Debug window's content: a live log of a module's parameter changes and gestures.

    Parameter callbacks may come on any thread, the audio thread included: they only format a
    line, queue it under a lock of their own and ask for an update; the shown log and the list
    are touched on the message thread only. The log keeps its newest lines: once it holds more
    than maxLines it is cut back to trimmedLines at the next update. */
class ModuleDebugWindow : public juce::AudioProcessorEditor,
                          private juce::AudioProcessorParameter::Listener,
                          private juce::ListBoxModel,
                          private juce::AsyncUpdater
{
public:
    static constexpr int maxLines = 400, trimmedLines = 300;

    explicit ModuleDebugWindow (juce::AudioProcessor& module);
    ~ModuleDebugWindow() override;

    void resized() override;

    /** Queues `kind "name" [index]: message` (the name cut to 30 characters). Any thread. */
    void appendToLog (juce::StringRef kind, juce::AudioProcessorParameter& parameter, juce::StringRef message);

    /** The lines shown so far (message thread). */
    const juce::StringArray& getLog() const noexcept { return log; }

    /** Moves the queued lines into the shown log now (message thread). */
    void flushPendingLines() { handleUpdateNowIfNeeded(); }

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void handleAsyncUpdate() override;

    juce::AudioProcessor& module;
    juce::ListBox list { "Log", this };
    juce::StringArray log, pending;
    juce::CriticalSection pendingLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleDebugWindow)
};
} // namespace Nimbleworks
