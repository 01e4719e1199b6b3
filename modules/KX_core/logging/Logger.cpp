/*
 * Queues log messages in fixed slots and shares one logger, installed as JUCE's current logger,
 * between the attached processors.
 */
#include "Logger.h"

#include <mutex>

namespace kx
{
bool Logger::MessageQueue::push (const juce::String& message)
{
    const auto scope = fifo.write (1);

    // The queue is full, so the message is dropped instead of waiting for room.
    if (scope.blockSize1 < 1)
        return false;

    slots[scope.startIndex1] = message;
    return true;
}

bool Logger::MessageQueue::pop (juce::String& message)
{
    const auto scope = fifo.read (1);

    if (scope.blockSize1 < 1)
        return false;

    message = std::move (slots[scope.startIndex1]);
    return true;
}

namespace
{
std::mutex attachLock;
int attachedProcessors = 0;
} // namespace

Logger& SharedSilentLogger::get()
{
    static Logger logger;
    return logger;
}

void SharedSilentLogger::attach()
{
    const std::lock_guard<std::mutex> guard (attachLock);

    // The count rises even when another logger is installed; that one stays in place.
    if (attachedProcessors++ == 0 && juce::Logger::getCurrentLogger() == nullptr)
        juce::Logger::setCurrentLogger (&get());
}

void SharedSilentLogger::detach()
{
    const std::lock_guard<std::mutex> guard (attachLock);

    // Removes only the shared logger, so one set by other code in the meantime survives.
    if (--attachedProcessors == 0 && juce::Logger::getCurrentLogger() == &get())
        juce::Logger::setCurrentLogger (nullptr);
}
} // namespace kx
