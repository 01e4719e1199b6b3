#pragma once

#include <juce_core/juce_core.h>

namespace test_support
{
/** Collects what is written to JUCE's logger while it lives, then puts the previous logger back. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { messages.add (message); }

    juce::StringArray messages;

private:
    juce::Logger* previous;

    JUCE_DECLARE_NON_COPYABLE (LogCapture)
};
} // namespace test_support
