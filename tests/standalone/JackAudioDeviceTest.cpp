// The standalone application's JACK device type with the real audio device watchdog, against a
// private JACK server (dummy driver, a server name of the test's own) that is stopped with SIGTERM
// or SIGKILL at varied moments, or frozen with SIGSTOP, and a client of the server's own (the
// end-to-end test's loopback) that plays into the device's first input and records its first
// output. Run under AddressSanitizer as well.

#include <gtest/gtest.h>

#include "KX_core/standalone/AudioDeviceWatchdog.h"
#include "KX_core/standalone/FirstDeviceSetup.h"
#include "KX_core/standalone/JackAudioDevice.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

namespace
{
using Event = kx::AudioDeviceWatchdog::Event;

/** jackd with the dummy driver under a private name, which this process's clients use. */
class PrivateJackServer
{
public:
    // Named by the test, not by the process: JACK frees a killed server's place in its registry
    // (a few per user) only for a server of the same name.
    PrivateJackServer()
        : name ("tonewick-jack-test-"
                + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()).substring (0, 12))
    {
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        const auto path = juce::File ("/usr/bin/jackd");
        available = path.existsAsFile() && kx::JackAudioIODeviceType::isLibraryAvailable();
    }

    ~PrivateJackServer() { stop (SIGKILL); }

    bool isAvailable() const noexcept { return available; }

    void start()
    {
        stop (SIGKILL);
        const char* args[] = { "/usr/bin/jackd", "--no-realtime", "-t", "5000", "-n", name.toRawUTF8(), "-d", "dummy",
                               "-r", "48000", "-p", "256", nullptr };
        pid = fork();

        if (pid == 0)
        {
            // A test killed at its time limit takes its server with it (JACK allows few servers per user).
            prctl (PR_SET_PDEATHSIG, SIGKILL);
            const auto devNull = open ("/dev/null", O_WRONLY);
            dup2 (devNull, 1);
            dup2 (devNull, 2);
            execv (args[0], const_cast<char**> (args));
            _exit (127);
        }
    }

    void signal (int sig)
    {
        if (pid > 0)
            ::kill (pid, sig);
    }

    void stop (int sig)
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGCONT);
        ::kill (pid, sig);

        // A server that does not end on SIGTERM within seconds is killed.
        for (int i = 0; i < 500 && waitpid (pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (waitpid (pid, nullptr, WNOHANG) == 0)
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        pid = -1;
    }

    const juce::String name;

private:
    pid_t pid = -1;
    bool available = false;
};

/** Stands for the processor: passes the first input to every output, counts callbacks, and
    notes any start or stop that does not come on the message thread (a processor's release waits
    for the message thread). */
struct ProcessorStandIn : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numOutputs; ++i)
            if (outputs[i] != nullptr)
            {
                if (numInputs > 0 && inputs[0] != nullptr)
                    juce::FloatVectorOperations::copy (outputs[i], inputs[0], numSamples);
                else
                    juce::FloatVectorOperations::clear (outputs[i], numSamples);
            }
        callbacks.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { noteThread(); }
    void audioDeviceStopped() override { noteThread(); }

    void noteThread()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            offMessageThread.fetch_add (1);
    }

    std::atomic<int> callbacks { 0 }, offMessageThread { 0 };
};

/** What a client of the server hears from the device's first output while it plays a tone into
    the device's first input for a moment: the level, in dB, of the second half of its recording,
    or nothing when the client could not run (the server or the device's ports are not there). */
std::optional<float> levelHeardThroughTheDevice (const juce::String& deviceClient)
{
    static const auto tone = [] {
        auto file = juce::File::createTempFile (".f32");
        juce::MemoryOutputStream samples;
        for (int i = 0; i < 48000 * 3 / 10; ++i)
            samples.writeFloat (0.1f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 48000.0f));
        file.replaceWithData (samples.getData(), samples.getDataSize());
        return file;
    }();
    const auto capture = juce::File::createTempFile (".f32");

    juce::ChildProcess client;
    if (! client.start (juce::StringArray { TONEWICK_JACK_LOOPBACK, "--play-to", deviceClient + ":in_1", "--capture-from",
                                            deviceClient + ":out_1", "--input", tone.getFullPathName(), "--output",
                                            capture.getFullPathName(), "--tail", "0", "--settle", "0.05", "--timeout", "5" },
                        0))
        return std::nullopt;

    const auto finished = client.waitForProcessToFinish (15000);
    if (! finished)
        client.kill();

    juce::MemoryBlock recorded;
    capture.loadFileAsData (recorded);
    capture.deleteFile();

    const auto count = (int) (recorded.getSize() / sizeof (float));
    if (! finished || client.getExitCode() != 0 || count < 1000)
        return std::nullopt;

    const auto* samples = static_cast<const float*> (recorded.getData());
    double sum = 0.0;
    for (int i = count / 2; i < count; ++i)
        sum += (double) samples[i] * samples[i];
    return (float) juce::Decibels::gainToDecibels (std::sqrt (sum / (count - count / 2)), -200.0);
}

struct JackFixture : ::testing::Test
{
    void SetUp() override
    {
        if (! server.isAvailable())
            GTEST_SKIP() << "jackd (Debian package jackd2) or libjack is not installed";
    }

    void TearDown() override
    {
        watchdog.stop();
        manager.removeAudioCallback (&processor);
        manager.closeAudioDevice();
        server.stop (SIGTERM);
    }

    /** Runs the message loop until the condition holds or the time is up. */
    template <typename Condition>
    bool runUntil (Condition&& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }

        return true;
    }

    void runFor (int ms)
    {
        runUntil ([] { return false; }, ms);
    }

    bool deviceOpen()
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() && device->getTypeName() == "JACK";
    }

    /** Until the new server lists its own ports. */
    bool waitForServer()
    {
        kx::JackAudioIODeviceType lister ("JackDeviceTestLister-" + juce::String (getpid()));
        return runUntil ([&] {
            lister.scanForDevices();
            return lister.getDeviceNames (false).contains ("system");
        }, 10000);
    }

    void startWatching()
    {
        ASSERT_TRUE (waitForServer()) << "the JACK server did not start";
        auto first = kx::makeFirstDeviceSetup ({});
        first.inputDeviceName = first.outputDeviceName = "system";
        manager.setCurrentAudioDeviceType ("JACK", false);
        manager.initialise (2, 2, nullptr, false, {}, &first);
        manager.addAudioCallback (&processor);
        watchdog.onEvent = [this] (Event e, const juce::String&) {
            events.push_back (e);
            if (e == Event::reopened)
                callbacksWhenBack = processor.callbacks.load();
        };
        watchdog.start (nullptr);
    }

    int count (Event e) const { return (int) std::count (events.begin(), events.end(), e); }

    PrivateJackServer server;
    kx::StandaloneAudioDeviceManager manager { "JackDeviceTest-" + juce::String (getpid()) };
    ProcessorStandIn processor;
    kx::AudioDeviceWatchdog watchdog { manager, 1, 1 };
    std::vector<Event> events;
    int callbacksWhenBack = 0;
};

int stopsToRun()
{
    if (const auto* text = std::getenv ("TONEWICK_JACK_STOPS"))
        return juce::jlimit (1, 1000, juce::String (text).getIntValue());
    return 24;
}
} // namespace

// The server stops at each moment of the table in turn, with SIGTERM and SIGKILL: while the device
// opens again after the previous stop, just as it is back, while it plays. The watchdog looks every
// millisecond, so it closes and frees the device as soon as it may. Each time the stop is reported
// (when the device was back), the device is freed without a fault, it opens again with the next
// server, and it is reported back only once its callbacks came: from then on a client playing
// into its first input hears itself from its first output.
TEST_F (JackFixture, ServerStoppedAtVariedMomentsIsReportedAndReopenedEveryTime)
{
    const struct
    {
        const char* what;
        int delayMs;
        bool whileOpening; // the server came back and stops again before the device is back
    } moments[] = {
        { "while the device opens, at once", 0, true },
        { "while the device opens, a moment later", 150, true },
        { "while the device opens, later still", 400, true },
        { "just as the device is back", 0, false },
        { "shortly after the device is back", 60, false },
        { "while the device plays", 700, false },
    };
    const int signals[] = { SIGTERM, SIGKILL };
    const auto deviceClient = "JackDeviceTest-" + juce::String (getpid());

    server.start();
    startWatching();
    ASSERT_TRUE (runUntil ([this] { return deviceOpen() && processor.callbacks.load() > 0; }, 15000)) << "the device never opened";

    // TONEWICK_JACK_STOPS counts the server's stops: a round that stops it while the device opens
    // stops it twice.
    const auto stops = stopsToRun();
    int stopsMade = 0;

    for (int round = 0; stopsMade < stops; ++round)
    {
        const auto& moment = moments[(size_t) round % std::size (moments)];
        const auto sig = signals[(size_t) (round / (int) std::size (moments)) % std::size (signals)];
        SCOPED_TRACE (juce::String ("round ") + juce::String (round) + ": " + moment.what + (sig == SIGTERM ? ", SIGTERM" : ", SIGKILL"));

        // A stop after the previous return finds the device back; one while it opens, whichever.
        const auto stopAndAwaitTheClose = [&] (bool meantWhileBack) {
            const auto wasBack = deviceOpen() && ! watchdog.isWaitingForDevice();
            if (meantWhileBack)
                EXPECT_TRUE (wasBack) << "the device was not back when the server stopped";

            const auto stoppedBefore = count (Event::deviceStopped);
            server.stop (sig);
            ++stopsMade;

            if (wasBack)
                EXPECT_TRUE (runUntil ([&] { return count (Event::deviceStopped) > stoppedBefore; }, 10000)) << "the stop was not reported";

            EXPECT_TRUE (runUntil ([this] { return manager.getCurrentAudioDevice() == nullptr; }, 10000)) << "the stopped device was not closed";
        };

        if (moment.whileOpening)
        {
            stopAndAwaitTheClose (true);
            server.start();
        }

        runFor (moment.delayMs);
        stopAndAwaitTheClose (! moment.whileOpening);

        const auto reopenedBefore = count (Event::reopened);
        const auto callbacksBefore = processor.callbacks.load();
        server.start();
        EXPECT_TRUE (runUntil ([&] { return count (Event::reopened) > reopenedBefore && deviceOpen(); }, 15000))
            << "the device did not open again";
        EXPECT_GT (callbacksWhenBack, callbacksBefore) << "reported back before its callbacks came";
        // The connections are read back as the server reports them.
        EXPECT_TRUE (runUntil ([this] {
            auto* device = manager.getCurrentAudioDevice();
            return device != nullptr && device->getActiveInputChannels().toInteger() == 1;
        }, 5000)) << "the reopened device does not have the first input alone";

        // Back is sound: what a client plays in comes out, the client's own connections read.
        const auto level = levelHeardThroughTheDevice (deviceClient);
        EXPECT_TRUE (level.has_value()) << "the client could not play through the device";
        EXPECT_GT (level.value_or (-200.0f), -40.0f) << "the device is back and silent";

        if (HasFailure())
            break;
    }

    EXPECT_EQ (processor.offMessageThread.load(), 0) << "the processor was started or stopped on another thread";
}

// A frozen server (SIGSTOP) never stops the message thread: a timer keeps firing, the device is
// reported stopped while the server is frozen, and it opens again once the server goes on.
TEST_F (JackFixture, FrozenServerLeavesTheMessageThreadRunningAndIsReportedStopped)
{
    server.start();
    startWatching();
    ASSERT_TRUE (runUntil ([this] { return deviceOpen() && processor.callbacks.load() > 100; }, 15000));

    struct TickTimer : juce::Timer
    {
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (last > 0.0)
                longestGapMs = juce::jmax (longestGapMs, now - last);
            last = now;
        }
        double last = 0.0, longestGapMs = 0.0;
    } ticks;

    // The server goes on after 5 s whatever the message thread does.
    ticks.startTimer (10);
    const auto frozenAt = juce::Time::getMillisecondCounterHiRes();
    server.signal (SIGSTOP);
    std::thread resumer ([this] {
        std::this_thread::sleep_for (std::chrono::seconds (5));
        server.signal (SIGCONT);
    });
    const auto reported = runUntil ([this] { return count (Event::deviceStopped) > 0; }, 4500);
    runUntil ([frozenAt] { return juce::Time::getMillisecondCounterHiRes() > frozenAt + 4800; }, 5000);
    const auto gapWhileFrozen = ticks.longestGapMs;
    resumer.join();

    EXPECT_TRUE (reported) << "the frozen server was not reported";
    // The watchdog's own looks and one bounded scan are all the message thread may spend (the
    // bound is generous for a loaded machine: a blocked thread stands still for the whole freeze).
    EXPECT_LT (gapWhileFrozen, 2000.0) << "the message thread stood still while the server was frozen";

    EXPECT_TRUE (runUntil ([this] { return count (Event::reopened) > 0 && deviceOpen(); }, 20000))
        << "the device did not open again once the server went on";
    ticks.stopTimer();
    EXPECT_EQ (processor.offMessageThread.load(), 0);
}

// libjack sends its requests with plain write()s: one that meets the socket of a server that has
// just gone must fail as an error, not end the process with SIGPIPE. A child process, which has
// what the library's loading set up, writes to a socket whose other end is closed.
TEST (JackLibrary, AWriteToTheSocketOfAGoneServerFailsWithoutEndingTheProcess)
{
    if (! kx::JackAudioIODeviceType::isLibraryAvailable())
        GTEST_SKIP() << "libjack is not installed";

    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        int ends[2];
        if (socketpair (AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            _exit (2);
        close (ends[1]);
        const char request = 1;
        const auto written = write (ends[0], &request, 1);
        _exit (written < 0 && errno == EPIPE ? 0 : 3);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_FALSE (WIFSIGNALED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
}
