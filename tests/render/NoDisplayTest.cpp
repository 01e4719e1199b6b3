#include <gtest/gtest.h>

#include "PluginLoader.h"
#include "common/FakeXDisplay.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <optional>

// Without DISPLAY nothing connects to a display: JUCE fell back to ":0.0", so a render over ssh
// or on a build machine talked to whoever's display :0 was (and 11 of 61 renders died with "X
// connection to :0.0 broken" when it went away). The render tool needs no display at all, even
// with DISPLAY set. A display of the test's own counts who connects: at :0 for the fallback
// (when :0 is free on this machine), and at a free number for a DISPLAY that names it.
namespace
{
const juce::File renderTool { TONEWICK_RENDER_TOOL };
const juce::File bundle { TONEWICK_VST3_BUNDLE };

/** DISPLAY as given (nothing: unset) for as long as it lives. */
class ScopedDisplayVariable
{
public:
    explicit ScopedDisplayVariable (const std::optional<std::string>& value)
    {
        if (const auto* before = std::getenv ("DISPLAY"))
            previous = before;

        if (value.has_value())
            ::setenv ("DISPLAY", value->c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
    }

    ~ScopedDisplayVariable()
    {
        if (previous.has_value())
            ::setenv ("DISPLAY", previous->c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
    }

private:
    std::optional<std::string> previous;
};

juce::File writeInput (const juce::File& folder)
{
    const auto file = folder.getChildFile ("in.wav");
    juce::AudioBuffer<float> buffer (1, 4410);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.25f * std::sin (0.03f * (float) i));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}
} // namespace

TEST (NoDisplay, TheRenderToolConnectsToNoDisplayWhateverDisplaySays)
{
    const auto folder = juce::File::createTempFile ("no-display");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = writeInput (folder);
    const auto fallback = FakeXDisplay::take (0);
    const auto named = FakeXDisplay::takeFirstFreeFrom (700);
    ASSERT_NE (named, nullptr);

    const struct
    {
        const char* what;
        std::optional<std::string> display;
        const FakeXDisplay* watched;
    } cases[] = {
        { "DISPLAY unset", std::nullopt, fallback.get() },
        { "DISPLAY empty", std::string(), fallback.get() },
        { "DISPLAY naming a display", named->name(), named.get() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.watched == nullptr)
        {
            std::cout << "[ skipped  ] " << c.what << ": display :0 is taken on this machine, the fallback cannot be watched\n";
            continue;
        }

        const auto before = c.watched->connections();
        juce::ChildProcess render;
        {
            const ScopedDisplayVariable display (c.display);
            ASSERT_TRUE (render.start (juce::StringArray { renderTool.getFullPathName(), "--plugin", bundle.getFullPathName(),
                                                           "--set", "Reverb On=0", input.getFullPathName(),
                                                           folder.getChildFile ("out.wav").getFullPathName() }));
        }
        const auto output = render.readAllProcessOutput();
        ASSERT_TRUE (render.waitForProcessToFinish (60000));

        EXPECT_EQ (render.getExitCode(), 0u) << output;
        EXPECT_EQ (c.watched->connections(), before) << output;
    }

    folder.deleteRecursively();
}

// The plug-in hosted by a program without DISPLAY, as a DAW on a build machine or a batch host
// runs it: instance, state and audio, and not one connection to the display JUCE fell back to.
TEST (NoDisplay, AHostedInstanceWithoutDisplayConnectsToNone)
{
    const auto fallback = FakeXDisplay::take (0);

    if (fallback == nullptr)
        GTEST_SKIP() << "display :0 is taken on this machine: the fallback cannot be watched";

    const ScopedDisplayVariable noDisplay (std::nullopt);
    juce::String error;
    auto plugin = RenderTool::loadVst3Plugin (bundle, 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    plugin->releaseResources();
    plugin = nullptr;

    EXPECT_EQ (fallback->connections(), 0);
}
