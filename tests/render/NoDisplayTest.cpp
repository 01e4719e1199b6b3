#include <gtest/gtest.h>

#include "PluginLoader.h"
#include "common/FakeXDisplay.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/mount.h>

// Without DISPLAY nothing connects to a display: JUCE fell back to ":0.0", so a render over ssh
// or on a build machine talked to whoever's display :0 was (and 11 of 61 renders died with "X
// connection to :0.0 broken" when it went away). The render tool needs no display at all, even
// with DISPLAY set. A display of the test's own counts who connects. Display :0, where the
// fallback went, is watched in a user, mount and network namespace of the test's own (a private
// /tmp/.X11-unix and a private abstract socket namespace), so no other display on the machine is
// in the way; where namespaces cannot be made, the machine's :0 is watched if it is free.
namespace
{
const juce::File renderTool { TONEWICK_RENDER_TOOL };
const juce::File bundle { TONEWICK_VST3_BUNDLE };
constexpr const char* insideVariable = "TONEWICK_NO_DISPLAY_INSIDE";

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

/** Renders a short file with DISPLAY as given; the watched display must see nobody. */
void expectARenderConnectsToNothing (const std::optional<std::string>& display, const FakeXDisplay& watched)
{
    const auto folder = juce::File::createTempFile ("no-display");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = writeInput (folder);
    const auto before = watched.connections();

    juce::ChildProcess render;
    {
        const ScopedDisplayVariable variable (display);
        ASSERT_TRUE (render.start (juce::StringArray { renderTool.getFullPathName(), "--plugin", bundle.getFullPathName(), "--set",
                                                       "Reverb On=0", input.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() }));
    }
    const auto output = render.readAllProcessOutput();
    ASSERT_TRUE (render.waitForProcessToFinish (60000));

    EXPECT_EQ (render.getExitCode(), 0u) << output;
    EXPECT_EQ (watched.connections(), before) << output;
    folder.deleteRecursively();
}

/** The plug-in hosted here, as a DAW on a build machine runs it: instance, state and audio. */
void hostAnInstanceWithoutDisplay()
{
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
}

/** Runs this program's fallback test again in a namespace of its own; nothing when namespaces
    cannot be made here. */
std::optional<std::pair<int, juce::String>> runInsideOwnNamespaces()
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::ChildProcess probe;

    if (! probe.start (juce::StringArray { "unshare", "--user", "--map-root-user", "--mount", "--net", "true" }) || ! probe.waitForProcessToFinish (10000)
        || probe.getExitCode() != 0)
        return std::nullopt;

    ::setenv (insideVariable, "1", 1);
    juce::ChildProcess inside;
    const auto started = inside.start (juce::StringArray { "unshare", "--user", "--map-root-user", "--mount", "--net", self,
                                                           "--gtest_filter=NoDisplay.NothingConnectsToTheDisplayJuceFellBackTo" });
    ::unsetenv (insideVariable);

    if (! started)
        return std::nullopt;

    const auto output = inside.readAllProcessOutput();
    inside.waitForProcessToFinish (120000);
    return std::pair { (int) inside.getExitCode(), output };
}
} // namespace

// DISPLAY unset or empty: the render tool, the plug-in it hosts and a plug-in hosted here connect
// to nothing, where JUCE took display :0.
TEST (NoDisplay, NothingConnectsToTheDisplayJuceFellBackTo)
{
    std::unique_ptr<FakeXDisplay> fallback;

    if (std::getenv (insideVariable) != nullptr)
    {
        // Inside: this namespace's own socket folder, and no X server's abstract socket.
        juce::File ("/tmp/.X11-unix").createDirectory();
        ASSERT_EQ (::mount ("none", "/tmp/.X11-unix", "tmpfs", 0, nullptr), 0) << std::strerror (errno);
        fallback = FakeXDisplay::takeWithoutLock (0);
        ASSERT_NE (fallback, nullptr);
    }
    else if (const auto inside = runInsideOwnNamespaces())
    {
        EXPECT_EQ (inside->first, 0) << inside->second;
        EXPECT_TRUE (inside->second.contains ("[  PASSED  ] 1 test")) << inside->second;
        return;
    }
    else
    {
        fallback = FakeXDisplay::takeWhenFree (0, 30.0);

        if (fallback == nullptr)
            GTEST_SKIP() << "no namespace of the test's own can be made here, and display :0 is taken";
    }

    for (const auto& display : { std::optional<std::string>(), std::optional<std::string> (std::string()) })
    {
        SCOPED_TRACE (display.has_value() ? "DISPLAY empty" : "DISPLAY unset");
        expectARenderConnectsToNothing (display, *fallback);
    }

    hostAnInstanceWithoutDisplay();
    EXPECT_EQ (fallback->connections(), 0);
}

// DISPLAY naming a display: the render tool still connects to nothing.
TEST (NoDisplay, TheRenderToolConnectsToNoDisplayEvenWhenOneIsNamed)
{
    const auto named = FakeXDisplay::takeFirstFreeFrom (700);
    ASSERT_NE (named, nullptr);
    expectARenderConnectsToNothing (named->name(), *named);
}
