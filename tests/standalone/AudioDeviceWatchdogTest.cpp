// The standalone application's audio device watchdog with fake devices whose server can go away
// and come back, and whose callbacks can stop while they stay open; the first device set-up.

#include <gtest/gtest.h>

#include "KX_core/standalone/AudioDeviceNotice.h"
#include "KX_core/standalone/AudioDeviceWatchdog.h"
#include "KX_core/standalone/FirstDeviceSetup.h"
#include "FakeAudioDevices.h"

namespace
{
using Event = kx::AudioDeviceWatchdog::Event;

// A watchdog over a fake device manager with one device type, on a clock that the test moves by
// hand. Tests call check themselves, so each look happens at a known moment, and what the watchdog
// reports is collected in events, in order.
struct WatchdogFixture
{
    // The listed names are what the fake type offers at the start. An empty firstDevice asks for
    // no particular device; together with an empty list it gives a manager with nothing open.
    explicit WatchdogFixture (juce::StringArray listed, juce::String firstDevice)
        : manager ({ { "Fake", listed } })
    {
        juce::AudioDeviceManager::AudioDeviceSetup first;
        first.inputDeviceName = first.outputDeviceName = firstDevice;
        // No stored set-up is passed, and false forbids falling back to a default device, so a
        // failed open stays visible to the test.
        manager.initialise (2, 2, nullptr, false, {}, firstDevice.isEmpty() ? nullptr : &first);
        watchdog.onEvent = [this] (Event e, const juce::String& name) { events.push_back ({ e, name }); };
        // With this clock, time stands still between calls to checkAfter, and a plain check is
        // another look at the same moment.
        watchdog.clockMs = [this] { return nowMs; };
    }

    /** Time passes on the watchdog's clock, then it takes a look. */
    void checkAfter (double ms)
    {
        nowMs += ms;
        watchdog.check();
    }

    // Changes only what a scan will find; a device that is already open stays as it is until it is
    // told that its server is gone.
    void setListed (juce::StringArray names) { manager.world.listed["Fake"] = std::move (names); }

    /** The looks after a device opened: the first sees it start, the next sees its callbacks. */
    void lookWhileItCallsBack()
    {
        watchdog.check();
        manager.getFakeDevice()->deliverCallbacks (1);
        watchdog.check();
    }
    // A device object can exist without being open, so an empty name stands both for no device and
    // for a closed one.
    juce::String openDeviceName() const
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() ? device->getName() : juce::String();
    }

    // The order of these members matters: JUCE's message manager must exist before the device
    // manager and outlive it, and the watchdog, which holds a reference to the manager, must be
    // destroyed before it.
    juce::ScopedJuceInitialiser_GUI gui;
    FakeAudio::Manager manager;
    kx::AudioDeviceWatchdog watchdog { manager };
    std::vector<std::pair<Event, juce::String>> events;
    double nowMs = 1.0e6;
};

// Bit 0 is the first channel, so this is the mask of a set-up that listens to one input.
juce::BigInteger firstInputOnly()
{
    juce::BigInteger bits;
    bits.setBit (0);
    return bits;
}
} // namespace

TEST (AudioDeviceWatchdog, ADeviceThatStopsIsReportedOnceAndReopenedWithItsSettingsWhenListedAgain)
{
    WatchdogFixture f ({ "Interface A" }, "Interface A");
    auto setup = f.manager.getAudioDeviceSetup();
    // Input 2 alone and 44100 Hz are not what a plain open is known to give, so the checks at the
    // end can tell whether the old set-up was used again.
    setup.useDefaultInputChannels = false;
    setup.inputChannels = juce::BigInteger();
    setup.inputChannels.setBit (1);
    setup.sampleRate = 44100.0;
    // setAudioDeviceSetup returns an error text; an empty one means that it worked.
    ASSERT_EQ (f.manager.setAudioDeviceSetup (setup, true), juce::String());

    f.watchdog.start (nullptr);
    f.watchdog.check();
    EXPECT_TRUE (f.events.empty());
    EXPECT_FALSE (f.watchdog.isWaitingForDevice());

    // The server quits: its client is closed from under the manager and lists nothing.
    f.manager.getFakeDevice()->loseServer();
    f.setListed ({});
    f.watchdog.check();
    ASSERT_EQ (f.events.size(), 1u);
    EXPECT_EQ (f.events[0].first, Event::deviceStopped);
    EXPECT_EQ (f.events[0].second, "Interface A");
    EXPECT_TRUE (f.watchdog.isWaitingForDevice());
    EXPECT_EQ (f.manager.getCurrentAudioDevice(), nullptr) << "the dead device is closed, so the settings show none";

    for (int i = 0; i < 3; ++i)
        f.watchdog.check();
    EXPECT_EQ (f.events.size(), 1u) << "reported once while it stays away";
    EXPECT_EQ (f.openDeviceName(), juce::String());

    f.setListed ({ "Interface A" });
    // This look finds the name in the list and opens the device, but reports nothing: the event
    // waits until callbacks have been seen.
    f.watchdog.check();
    EXPECT_EQ (f.openDeviceName(), "Interface A");
    EXPECT_EQ (f.events.size(), 1u) << "open is not back: its callbacks have not come yet";
    f.lookWhileItCallsBack();
    ASSERT_EQ (f.events.size(), 2u);
    EXPECT_EQ (f.events[1].first, Event::reopened);
    EXPECT_FALSE (f.watchdog.isWaitingForDevice());
    EXPECT_EQ (f.manager.getCurrentAudioDevice()->getActiveInputChannels(), setup.inputChannels);
    EXPECT_EQ (f.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
}

TEST (AudioDeviceWatchdog, ADeviceThatShowsNoChannelBecauseNothingIsConnectedIsReportedWhenItStopsAndReopenedWithItsChannels)
{
    struct Case { const char* what; bool beforeTheStart, inputsLost, outputsLost; };
    // The first case is the hardest: the watchdog starts when the device already shows no
    // channels, so it has never seen the ones that it must bring back.
    for (const auto& c : { Case { "every connection lost before the watchdog started", true, true, true },
                           Case { "every connection lost while watched", false, true, true },
                           Case { "the outputs' connections lost while watched", false, false, true },
                           Case { "the inputs' connections lost while watched", false, true, false } })
    {
        SCOPED_TRACE (c.what);
        WatchdogFixture f ({ "Interface A" }, "Interface A");
        auto setup = f.manager.getAudioDeviceSetup();
        // Input 2 and both outputs are asked for by name rather than by default; these masks are
        // what the reopened device is compared with.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.inputChannels = juce::BigInteger();
        setup.inputChannels.setBit (1);
        setup.outputChannels = juce::BigInteger();
        setup.outputChannels.setRange (0, 2, true);
        ASSERT_EQ (f.manager.setAudioDeviceSetup (setup, true), juce::String());

        if (! c.beforeTheStart)
        {
            // One look while the connections still stand, so in these cases the watchdog has seen
            // the full set-up before it shrinks.
            f.watchdog.start (nullptr);
            f.watchdog.check();
        }

        // A JACK server that goes while our client activates leaves its ports unconnected: the
        // device shows no active channel on that side, and the manager's set-up follows it.
        f.manager.loseConnectionsOfDevice (c.inputsLost, c.outputsLost);
        // Checks the fake itself: the manager's set-up must have lost the channels on just the
        // chosen sides, or the case would prove nothing.
        ASSERT_EQ (f.manager.getAudioDeviceSetup().inputChannels.isZero(), c.inputsLost);
        ASSERT_EQ (f.manager.getAudioDeviceSetup().outputChannels.isZero(), c.outputsLost);

        if (c.beforeTheStart)
            f.watchdog.start (nullptr);

        f.watchdog.check();
        // Losing the connections is no event as long as the device itself goes on.
        EXPECT_TRUE (f.events.empty());

        f.manager.getFakeDevice()->loseServer();
        f.setListed ({});
        f.watchdog.check();
        ASSERT_EQ (f.events.size(), 1u);
        EXPECT_EQ (f.events[0].first, Event::deviceStopped);
        EXPECT_EQ (f.events[0].second, "Interface A");

        f.setListed ({ "Interface A" });
        f.watchdog.check();
        f.lookWhileItCallsBack();
        ASSERT_EQ (f.events.size(), 2u);
        EXPECT_EQ (f.events[1].first, Event::reopened);
        ASSERT_EQ (f.openDeviceName(), "Interface A");
        // The channels come back although the manager's set-up no longer held them when the device
        // stopped.
        EXPECT_EQ (f.manager.getCurrentAudioDevice()->getActiveInputChannels(), setup.inputChannels);
        EXPECT_EQ (f.manager.getCurrentAudioDevice()->getActiveOutputChannels(), setup.outputChannels);
    }
}

TEST (AudioDeviceWatchdog, ADeviceLeftWithoutChannelsIsNotReportedNorReopened)
{
    WatchdogFixture f ({ "Interface A", "Interface B" }, "Interface A");
    f.watchdog.start (nullptr);

    // Every channel cleared on the open device (it stays open, stopped), then another device
    // chosen without channels (made, never opened).
    for (const auto* name : { "Interface A", "Interface B" })
    {
        auto setup = f.manager.getAudioDeviceSetup();
        setup.inputDeviceName = setup.outputDeviceName = name;
        // Here the empty masks are a choice made through the manager, not connections that were
        // lost. The set-up looks much the same in both cases, but this one must be respected.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.inputChannels = setup.outputChannels = juce::BigInteger();
        f.manager.setAudioDeviceSetup (setup, true);
        // The manager still has a device object here, which the watchdog could mistake for one
        // that has stopped.
        ASSERT_NE (f.manager.getCurrentAudioDevice(), nullptr) << name;

        for (int i = 0; i < 3; ++i)
            f.watchdog.check();
    }
    EXPECT_FALSE (f.manager.getCurrentAudioDevice()->isOpen());

    EXPECT_TRUE (f.events.empty());
    EXPECT_FALSE (f.watchdog.isWaitingForDevice());
    // The watchdog must not have put any channels back on its own.
    EXPECT_TRUE (f.manager.getAudioDeviceSetup().inputChannels.isZero());
    EXPECT_TRUE (f.manager.getAudioDeviceSetup().outputChannels.isZero());
}

TEST (AudioDeviceWatchdog, ADeviceClosedOnPurposeStaysClosed)
{
    // Chosen "none" while open, and chosen "none" while waiting for a lost device.
    for (const bool lostFirst : { false, true })
    {
        WatchdogFixture f ({ "Interface A" }, "Interface A");
        f.watchdog.start (nullptr);

        if (lostFirst)
        {
            f.manager.getFakeDevice()->loseServer();
            f.setListed ({});
            f.watchdog.check();
            ASSERT_TRUE (f.watchdog.isWaitingForDevice());
        }

        // An empty set-up names no device, which is how "none" is chosen.
        f.manager.setAudioDeviceSetup ({}, true);
        // The device is listed again, so a watchdog still waiting for it would open it in the
        // looks that follow.
        f.setListed ({ "Interface A" });
        for (int i = 0; i < 3; ++i)
            f.watchdog.check();

        EXPECT_FALSE (f.watchdog.isWaitingForDevice()) << lostFirst;
        EXPECT_EQ (f.openDeviceName(), juce::String()) << lostFirst;
        // After a loss the one event is deviceStopped; a second would mean that the device was
        // reported back against the user's choice.
        EXPECT_EQ (f.events.size(), lostFirst ? 1u : 0u) << lostFirst;
    }
}

TEST (AudioDeviceWatchdog, NothingOpenAtStartIsReportedAndTheSavedDeviceOpensWhenItAppears)
{
    struct Case { const char* what; const char* savedDevice; const char* expectedName; const char* opened; };
    // Both devices appear at the same moment below. Waiting for the saved one must end with
    // Interface B although Interface A is listed first; with nothing saved, the first in the list
    // is taken.
    for (const auto& c : { Case { "the saved device is awaited, not the first listed", "Interface B", "Interface B", "Interface B" },
                           Case { "nothing saved: the first device that appears", nullptr, "", "Interface A" } })
    {
        WatchdogFixture f ({}, {});
        std::unique_ptr<juce::XmlElement> saved;
        if (c.savedDevice != nullptr)
        {
            // The attributes are those that JUCE's device manager uses for its saved state; the
            // watchdog reads from them the name to wait for.
            saved = std::make_unique<juce::XmlElement> ("DEVICESETUP");
            saved->setAttribute ("deviceType", "Fake");
            saved->setAttribute ("audioOutputDeviceName", c.savedDevice);
            saved->setAttribute ("audioInputDeviceName", c.savedDevice);
        }

        f.watchdog.start (saved.get());
        EXPECT_TRUE (f.events.empty()) << c.what << ": reported from the first check, once a listener can be wired";
        f.watchdog.check();
        ASSERT_EQ (f.events.size(), 1u) << c.what;
        EXPECT_EQ (f.events[0].first, Event::noDeviceAtStart) << c.what;
        // The name is empty when nothing was saved, since there is no particular device to tell
        // the user about.
        EXPECT_EQ (f.events[0].second, c.expectedName) << c.what;

        f.setListed ({ "Interface A", "Interface B" });
        f.watchdog.check();
        EXPECT_EQ (f.openDeviceName(), c.opened) << c.what;
        f.lookWhileItCallsBack();
        ASSERT_EQ (f.events.size(), 2u) << c.what;
        EXPECT_EQ (f.events[1].first, Event::reopened) << c.what;
    }
}

TEST (AudioDeviceWatchdog, TheMessagesSayWhatToDo)
{
    for (const auto event : { Event::deviceStopped, Event::noDeviceAtStart })
    {
        // describe gives the title and the text as a pair. The phrases below are checked
        // literally, so a rewording of the message has to keep them.
        const auto [title, text] = kx::AudioDeviceWatchdog::describe (event, "system");
        EXPECT_FALSE (title.isEmpty());
        EXPECT_TRUE (text.contains ("Start the JACK server")) << text;
        EXPECT_TRUE (text.contains ("interface")) << text;
        EXPECT_TRUE (text.contains ("\"system\"")) << text;
        EXPECT_TRUE (text.contains ("by itself")) << text;
    }

    // The take is spoken of only when one was ended and kept.
    EXPECT_TRUE (kx::AudioDeviceWatchdog::describe (Event::deviceStopped, {}, true).second.contains ("recording in progress was ended and kept"));
    for (const auto event : { Event::deviceStopped, Event::noDeviceAtStart, Event::reopened })
        EXPECT_FALSE (kx::AudioDeviceWatchdog::describe (event, "system").second.containsIgnoreCase ("recording")) << (int) event;
}

TEST (AudioDeviceNotice, OneBoxAtATimeThatOkHidesAndTheOwnerCloses)
{
    juce::ScopedJuceInitialiser_GUI gui;
    kx::AudioDeviceNotice notice;

    notice.show ("No audio device", "first");
    auto* first = notice.getWindow();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (notice.isShowing());
    EXPECT_TRUE (first->isOnDesktop());
    EXPECT_FALSE (first->isCurrentlyModal()) << "the settings stay usable while it shows";
    EXPECT_EQ (first->getName(), "No audio device");

    notice.show ("Audio device stopped", "second");
    // The second call replaces the box, so the pointer taken from the first one must not be used
    // from here on.
    ASSERT_NE (notice.getWindow(), nullptr);
    EXPECT_EQ (notice.getWindow()->getName(), "Audio device stopped");

    juce::TextButton* ok = nullptr;
    // The box does not name its button here, so it is found by its type among the children.
    for (auto* child : notice.getWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            ok = button;
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    // The click is only posted; it takes effect while the loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // After OK the test asks only whether the notice is showing; that there is no window left is
    // expected after dismiss.
    EXPECT_FALSE (notice.isShowing());

    notice.show ("Audio device stopped", "third");
    notice.dismiss();
    EXPECT_EQ (notice.getWindow(), nullptr);
    EXPECT_FALSE (notice.isShowing());
}

// An interface pulled out mid-practice: JUCE's ALSA device ends its I/O thread on the failed read
// or write and stays open, either still saying it plays or with the error that makes it say not.
TEST (AudioDeviceWatchdog, AnOpenDeviceThatStopsCallingBackIsReportedAndReopenedWhenListedAgain)
{
    struct Case { const char* what; bool ioError; };
    for (const auto& c : { Case { "the callbacks stop, the device still says it plays", false },
                           Case { "the I/O ended with an error", true } })
    {
        SCOPED_TRACE (c.what);
        WatchdogFixture f ({ "Interface A" }, "Interface A");
        f.watchdog.start (nullptr);
        const auto setupBefore = f.manager.getAudioDeviceSetup();

        for (int i = 0; i < 4; ++i)
        {
            // The device calls back between the looks for four seconds, so it counts as running. A
            // device that has not called back yet is given more time, as the slow start in the
            // next test shows.
            f.manager.getFakeDevice()->deliverCallbacks (3);
            f.checkAfter (1000.0);
        }
        ASSERT_TRUE (f.events.empty());

        if (c.ioError)
            f.manager.getFakeDevice()->loseIo();
        // With nothing listed the watchdog cannot open the device again at once, so the closed
        // state can be checked.
        f.setListed ({});
        // The last callbacks were seen at the fourth second. This look, at the fifth, is the first
        // to find no new ones, and the look at the sixth decides.
        f.checkAfter (1000.0);
        EXPECT_TRUE (f.events.empty()) << "a single look at a device standing still decides nothing";

        f.checkAfter (1000.0);
        ASSERT_EQ (f.events.size(), 1u);
        EXPECT_EQ (f.events[0].first, Event::deviceStopped);
        EXPECT_EQ (f.events[0].second, "Interface A");
        EXPECT_EQ (f.manager.getCurrentAudioDevice(), nullptr) << "the dead device is closed, so the settings show none";
        EXPECT_TRUE (f.watchdog.isWaitingForDevice());

        f.checkAfter (3000.0);
        EXPECT_EQ (f.events.size(), 1u) << "reported once while it stays away";

        f.setListed ({ "Interface A" });
        f.checkAfter (3000.0);
        EXPECT_EQ (f.openDeviceName(), "Interface A");
        // No time passes in here: one look, a callback and another look are enough to report the
        // device as back.
        f.lookWhileItCallsBack();
        ASSERT_EQ (f.events.size(), 2u);
        EXPECT_EQ (f.events[1].first, Event::reopened);
        EXPECT_EQ (f.manager.getAudioDeviceSetup().inputChannels, setupBefore.inputChannels);

        // The reopened device is watched afresh: calling back, it is left alone.
        for (int i = 0; i < 4; ++i)
        {
            f.manager.getFakeDevice()->deliverCallbacks (1);
            f.checkAfter (1000.0);
        }
        EXPECT_EQ (f.events.size(), 2u);
    }
}

// What must not look like a dead device: a start that takes its time, a machine that paused
// everything for a moment (the watchdog's look comes late, then the audio goes on), and a device
// left without channels, which calls back no more on purpose.
TEST (AudioDeviceWatchdog, AStartASlowMomentOrADeviceWithoutChannelsIsNoStall)
{
    {
        SCOPED_TRACE ("a slow start");
        WatchdogFixture f ({ "Interface A" }, "Interface A");
        f.watchdog.start (nullptr);
        // Three seconds without a single callback, longer than the two that condemn a device
        // already seen running, and still no event, because this one is only starting.
        for (int i = 0; i < 3; ++i)
            f.checkAfter (1000.0);
        f.manager.getFakeDevice()->deliverCallbacks (1);
        f.checkAfter (1000.0);
        EXPECT_TRUE (f.events.empty());
        EXPECT_EQ (f.openDeviceName(), "Interface A");
    }
    {
        SCOPED_TRACE ("a machine that paused");
        WatchdogFixture f ({ "Interface A" }, "Interface A");
        f.watchdog.start (nullptr);
        f.manager.getFakeDevice()->deliverCallbacks (5);
        f.checkAfter (1000.0);
        // Six seconds without callbacks are far more than the two that count as a stall elsewhere.
        // A rule that went by elapsed time alone would report here; the audio must get a chance to
        // go on before anything is decided.
        f.checkAfter (6000.0); // the look is late, and the audio thread had not run either
        f.manager.getFakeDevice()->deliverCallbacks (5);
        // A look soon after the pause finds new callbacks, which ends the suspicion.
        f.checkAfter (150.0);
        f.manager.getFakeDevice()->deliverCallbacks (5);
        f.checkAfter (1000.0);
        EXPECT_TRUE (f.events.empty());
        EXPECT_EQ (f.openDeviceName(), "Interface A");
    }
    {
        SCOPED_TRACE ("every channel cleared");
        WatchdogFixture f ({ "Interface A" }, "Interface A");
        f.watchdog.start (nullptr);
        f.manager.getFakeDevice()->deliverCallbacks (5);
        f.checkAfter (1000.0);
        auto setup = f.manager.getAudioDeviceSetup();
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.inputChannels = setup.outputChannels = juce::BigInteger();
        f.manager.setAudioDeviceSetup (setup, true);
        // Ten seconds of silence would be a stall for a device with channels.
        for (int i = 0; i < 10; ++i)
            f.checkAfter (1000.0);
        EXPECT_TRUE (f.events.empty());
        EXPECT_FALSE (f.watchdog.isWaitingForDevice());
    }
}

// A device that opens again but never calls back (ports that stand on a server, silent) is not
// back: the notice stays, and once its start's grace is over it is closed and opened afresh; it
// is reported back on the look after its callbacks come. A device the user opens meanwhile is
// held to the same.
TEST (AudioDeviceWatchdog, AReopenedDeviceIsBackOnlyOnceItsCallbacksCome)
{
    for (const bool userOpensIt : { false, true })
    {
        SCOPED_TRACE (userOpensIt ? "opened by the user in the settings" : "reopened by the watchdog");
        WatchdogFixture f ({ "Interface A" }, "Interface A");
        f.watchdog.start (nullptr);
        f.manager.getFakeDevice()->loseServer();
        f.setListed ({});
        f.checkAfter (1000.0);
        ASSERT_EQ (f.events.size(), 1u);
        ASSERT_EQ (f.events[0].first, Event::deviceStopped);

        f.setListed ({ "Interface A" });
        // Counted after the loss and before anyone opens the device again, so the user's own open
        // is included in what follows.
        const auto opensBefore = f.manager.world.opens;

        if (userOpensIt)
        {
            // The user picks the device before the watchdog has looked again, so the device comes
            // up without the watchdog having opened it.
            auto setup = f.manager.getAudioDeviceSetup();
            setup.inputDeviceName = setup.outputDeviceName = "Interface A";
            ASSERT_EQ (f.manager.setAudioDeviceSetup (setup, true), juce::String());
        }

        // Silent for far longer than any start may take: never back, the device tried again.
        for (int i = 0; i < 20; ++i)
            f.checkAfter (1000.0);
        EXPECT_EQ (f.events.size(), 1u) << "reported back while it never called back";
        EXPECT_TRUE (f.watchdog.isWaitingForDevice());
        // The first open, by the user or by the watchdog, accounts for one. More than that shows
        // that the silent device was closed and tried again.
        EXPECT_GT (f.manager.world.opens, opensBefore + 1) << "a device that never calls back is opened afresh";

        // Then its callbacks come: back at the next look, and watched as any other from then on.
        if (f.openDeviceName().isEmpty())
            f.checkAfter (3000.0);
        ASSERT_EQ (f.openDeviceName(), "Interface A");
        // The steps are short, so the time allowed for a start does not run out here. The first
        // look sees the device open, and the second sees the callback that came in between.
        f.checkAfter (50.0);
        f.manager.getFakeDevice()->deliverCallbacks (1);
        f.checkAfter (50.0);
        ASSERT_EQ (f.events.size(), 2u);
        EXPECT_EQ (f.events[1].first, Event::reopened);
        EXPECT_FALSE (f.watchdog.isWaitingForDevice());
    }
}

TEST (AudioDeviceWatchdog, ItsCallbackAddsNothingToWhatThePlayerWrites)
{
    // Stands for the player: it fills every output with one constant value, so anything another
    // callback adds shows up as a different sample.
    struct Tone : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outs, int numOuts, int numSamples,
                                               const juce::AudioIODeviceCallbackContext&) override
        {
            for (int c = 0; c < numOuts; ++c)
                juce::FloatVectorOperations::fill (outs[c], 0.25f, numSamples);
        }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    };

    // The device manager writes its first callback's output straight out and adds the others'.
    for (const bool watchdogFirst : { false, true })
    {
        SCOPED_TRACE (watchdogFirst ? "the watchdog's callback first" : "the player's callback first");
        WatchdogFixture f ({ "Interface A" }, "Interface A");
        Tone tone;

        if (watchdogFirst)
            f.watchdog.start (nullptr);
        f.manager.addAudioCallback (&tone);
        if (! watchdogFirst)
            f.watchdog.start (nullptr);

        f.manager.getFakeDevice()->deliverCallbacks (2);
        const auto& out = f.manager.getFakeDevice()->lastOutput;
        // Without a channel the loop below would check nothing and still pass.
        ASSERT_GT (out.getNumChannels(), 0);
        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (out.getReadPointer (c), out.getNumSamples());
            // The lowest and the highest sample are both 0.25, so the whole block is. The
            // comparison can be exact, because 0.25 has an exact float value and adding zero does
            // not change it.
            EXPECT_EQ (range, juce::Range<float> (0.25f, 0.25f)) << c;
        }

        f.watchdog.stop();
        // The tone was declared after the fixture and is destroyed before it, so the manager must
        // let go of its pointer first.
        f.manager.removeAudioCallback (&tone);
    }
}

TEST (FirstDeviceSetup, ADeviceFoundLateOrInPlaceOfAStoredOneOpensTheFirstInputAlone)
{
    {
        SCOPED_TRACE ("nothing at start, nothing stored: the first device that appears");
        WatchdogFixture f ({}, {});
        f.watchdog.start (nullptr);
        // This look finds nothing open and reports it; the device is listed only afterwards, so
        // the open comes from the watchdog and not from the start.
        f.checkAfter (200.0);
        f.setListed ({ "Interface A" });
        f.checkAfter (3000.0);
        ASSERT_EQ (f.openDeviceName(), "Interface A");
        // The fixture initialised the manager for two inputs, so this mask shows that the watchdog
        // used its own first set-up instead of the manager's default.
        EXPECT_EQ (f.manager.getCurrentAudioDevice()->getActiveInputChannels(), firstInputOnly());
        EXPECT_EQ (f.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 128);
    }
    {
        SCOPED_TRACE ("a stored set-up that names no channels");
        WatchdogFixture f ({}, {});
        // The names are stored but no channel attributes, so there is no choice of channels to
        // restore and the first input alone applies here too.
        juce::XmlElement saved ("DEVICESETUP");
        saved.setAttribute ("deviceType", "Fake");
        saved.setAttribute ("audioOutputDeviceName", "Interface A");
        saved.setAttribute ("audioInputDeviceName", "Interface A");
        f.watchdog.start (&saved);
        f.checkAfter (200.0);
        f.setListed ({ "Interface A" });
        f.checkAfter (3000.0);
        ASSERT_EQ (f.openDeviceName(), "Interface A");
        EXPECT_EQ (f.manager.getCurrentAudioDevice()->getActiveInputChannels(), firstInputOnly());
    }
    {
        SCOPED_TRACE ("nothing at start, nothing stored: a server of another type than the first starts late");
        // Reaching the server's type goes through the manager's own switch, which opens that
        // type's default device before the watchdog's set-up is applied.
        FakeAudio::Manager manager ({ { "Sound Card", {} }, { "Server", {} } });
        // Neither type lists a device yet, so this leaves the manager without one.
        kx::openStoredOrFirstDevice (manager, 2, 2, nullptr, {}, kx::makeFirstDeviceSetup ({}));
        ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);
        kx::AudioDeviceWatchdog watchdog (manager);
        watchdog.start (nullptr);
        watchdog.check();
        // Only the second type gets a device, so the watchdog has to look beyond the first type to
        // find it.
        manager.world.listed["Server"] = { "system" };
        watchdog.check();
        auto* device = manager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getTypeName(), "Server");
        EXPECT_EQ (device->getActiveInputChannels(), firstInputOnly());
        // Makes sure that opens were recorded at all, since the loop below would pass on an empty
        // list.
        ASSERT_FALSE (manager.world.inputsOpened.empty());
        for (const auto& inputs : manager.world.inputsOpened)
            EXPECT_EQ (inputs, firstInputOnly()) << "on the way there, an open with inputs " << inputs.toString (2);
    }
    {
        SCOPED_TRACE ("the stored device is gone at start: another one opens in its place");
        FakeAudio::Manager manager ({ { "Fake", juce::StringArray { "Interface A" } } });
        juce::XmlElement saved ("DEVICESETUP");
        saved.setAttribute ("deviceType", "Fake");
        saved.setAttribute ("audioOutputDeviceName", "Interface Gone");
        saved.setAttribute ("audioInputDeviceName", "Interface Gone");
        // The mask is written in binary, so "11" means both inputs. It belonged to the stored
        // device and must not be carried over to the one opened in its place.
        saved.setAttribute ("audioDeviceInChans", "11");
        kx::openStoredOrFirstDevice (manager, 2, 2, &saved, {}, kx::makeFirstDeviceSetup ({}));
        auto* device = manager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), "Interface A");
        EXPECT_EQ (device->getActiveInputChannels(), firstInputOnly());
        ASSERT_NE (manager.createStateXml(), nullptr);
        EXPECT_EQ (manager.createStateXml()->getStringAttribute ("audioOutputDeviceName"), "Interface Gone")
            << "the stored choice stays the one saved";
    }
}
