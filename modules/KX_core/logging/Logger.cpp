#include "Logger.h"

namespace kx
{
bool Logger::MessageQueue::push (const juce::String& message)
{
    const auto scope = fifo.write (1);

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
} // namespace kx
