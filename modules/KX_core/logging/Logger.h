#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** A logger that writes nothing: the one the processors share (below) sends their log lines
    nowhere unless a build installs another logger. Keeps a one-message queue and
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

/** JUCE's logger is one per process, and a host may hold several processors and remove any of
    them at any time: the processors share one silent logger that lives as long as the library.
    It is installed while at least one processor lives, unless something else installed a logger
    of its own, and taken out with the last processor if it is still the current one. A line
    logged while a processor goes never reaches a logger that has gone. */
class SharedSilentLogger
{
public:
    /** Called by each processor as it starts and as it ends. */
    static void attach();
    static void detach();

    /** The shared logger itself. */
    static Logger& get();
};
} // namespace kx
