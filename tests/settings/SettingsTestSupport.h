#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

// Points HOME at a fresh temporary folder for the lifetime of the object, so the settings file
// and the temporary recording land there instead of in the real user's folders.
class RedirectedHome
{
public:
    RedirectedHome()
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("tonewick-settings-home-" + juce::Uuid().toString()))
    {
        home.createDirectory();

        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        if (const char* previous = std::getenv ("XDG_CONFIG_HOME"))
            previousConfigHome = previous;

        if (const char* previous = std::getenv ("XDG_DATA_HOME"))
            previousDataHome = previous;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
    }

    ~RedirectedHome()
    {
        restore ("HOME", previousHome);
        restore ("XDG_CONFIG_HOME", previousConfigHome);
        restore ("XDG_DATA_HOME", previousDataHome);
        home.deleteRecursively();
    }

    juce::File getFolder() const { return home; }

private:
    static void restore (const char* name, const std::optional<juce::String>& value)
    {
        if (value)
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    juce::File home;
    std::optional<juce::String> previousHome, previousConfigHome, previousDataHome;
};

// The names in a folder (files and folders, hidden ones too), sorted: what a save left beside a file.
inline juce::StringArray namesInFolder (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

// Collects what is written to the JUCE logger while it exists.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (previous); }

    juce::String text() const { return lines.joinIntoString ("\n"); }

    juce::StringArray lines;

private:
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::Logger* previous;
};

/** Keeps HOME redirected for a whole test program: register it with
    ::testing::AddGlobalTestEnvironment where every test's editor reads the settings store. */
struct TemporaryHomeEnvironment : ::testing::Environment
{
    void SetUp() override { home = std::make_unique<RedirectedHome>(); }
    void TearDown() override { home.reset(); }
    std::unique_ptr<RedirectedHome> home;
};
