#pragma once

#include <juce_events/juce_events.h>

#include <optional>

namespace Nimbleworks
{
/** Makes a sequence of graph edits atomic with respect to the message thread. A JUCE graph
    rebuilds its render sequence on the message thread; when a host calls the processor on another
    thread (a Linux VST3 host without a run loop does), that rebuild could read the node and
    connection lists while they change. Off the message thread this holds the message-manager lock
    for its lifetime, as JUCE's own Linux VST3 wrapper does; on it, it does nothing. Never use it on
    the audio thread. */
class ScopedGraphEdit
{
public:
    ScopedGraphEdit()
    {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();

        if (mm != nullptr && ! mm->isThisTheMessageThread() && ! mm->currentThreadHasLockedMessageManager())
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedGraphEdit)
};
} // namespace Nimbleworks
