#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** The logger a processor installs while it lives: it writes nothing, so log lines of the
    processor go nowhere unless a build installs another logger. Keeps a one-message queue and
    an archive for tools that want to collect messages explicitly. */
class Logger : public juce::Logger
{
public:
    /** Single producer, single consumer; capacity one message. */
    class MessageQueue
    {
    public:
        bool push (const juce::String& message);
        bool pop (juce::String& message);

    private:
        juce::AbstractFifo fifo { 2 }; // two slots, one usable
        juce::String slots[2];
    };

    void logMessage (const juce::String&) override {}

    void addMessageToArchive (const juce::String& message) { archive.add (message); }
    const juce::StringArray& getArchive() const noexcept { return archive; }
    MessageQueue& getMessageQueue() noexcept { return queue; }

private:
    MessageQueue queue;
    juce::StringArray archive;
};
} // namespace kx
