// The standalone application's audio device watchdog with fake devices whose server can go away
// and come back.

#include <gtest/gtest.h>

#include "KX_core/standalone/AudioDeviceNotice.h"
#include "KX_core/standalone/AudioDeviceWatchdog.h"
#include "FakeAudioDevices.h"

namespace
{
using Event = kx::AudioDeviceWatchdog::Event;

struct WatchdogFixture
{
    explicit WatchdogFixture (juce::StringArray listed, juce::String firstDevice)
        : manager ({ { "Fake", listed } })
    {
        juce::AudioDeviceManager::AudioDeviceSetup first;
        first.inputDeviceName = first.outputDeviceName = firstDevice;
        manager.initialise (2, 2, nullptr, false, {}, firstDevice.isEmpty() ? nullptr : &first);
        watchdog.onEvent = [this] (Event e, const juce::String& name) { events.push_back ({ e, name }); };
    }

    void setListed (juce::StringArray names) { manager.world.listed["Fake"] = std::move (names); }
    juce::String openDeviceName() const
    {
        auto* device = manager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() ? device->getName() : juce::String();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    FakeAudio::Manager manager;
    kx::AudioDeviceWatchdog watchdog { manager };
    std::vector<std::pair<Event, juce::String>> events;
};
} // namespace

TEST (AudioDeviceWatchdog, ADeviceThatStopsIsReportedOnceAndReopenedWithItsSettingsWhenListedAgain)
{
    WatchdogFixture f ({ "Interface A" }, "Interface A");
    auto setup = f.manager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.inputChannels = juce::BigInteger();
    setup.inputChannels.setBit (1);
    setup.sampleRate = 44100.0;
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
    f.watchdog.check();
    ASSERT_EQ (f.events.size(), 2u);
    EXPECT_EQ (f.events[1].first, Event::reopened);
    EXPECT_EQ (f.openDeviceName(), "Interface A");
    EXPECT_FALSE (f.watchdog.isWaitingForDevice());
    EXPECT_EQ (f.manager.getCurrentAudioDevice()->getActiveInputChannels(), setup.inputChannels);
    EXPECT_EQ (f.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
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
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
        setup.inputChannels = setup.outputChannels = juce::BigInteger();
        f.manager.setAudioDeviceSetup (setup, true);
        ASSERT_NE (f.manager.getCurrentAudioDevice(), nullptr) << name;

        for (int i = 0; i < 3; ++i)
            f.watchdog.check();
    }
    EXPECT_FALSE (f.manager.getCurrentAudioDevice()->isOpen());

    EXPECT_TRUE (f.events.empty());
    EXPECT_FALSE (f.watchdog.isWaitingForDevice());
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

        f.manager.setAudioDeviceSetup ({}, true);
        f.setListed ({ "Interface A" });
        for (int i = 0; i < 3; ++i)
            f.watchdog.check();

        EXPECT_FALSE (f.watchdog.isWaitingForDevice()) << lostFirst;
        EXPECT_EQ (f.openDeviceName(), juce::String()) << lostFirst;
        EXPECT_EQ (f.events.size(), lostFirst ? 1u : 0u) << lostFirst;
    }
}

TEST (AudioDeviceWatchdog, NothingOpenAtStartIsReportedAndTheSavedDeviceOpensWhenItAppears)
{
    struct Case { const char* what; const char* savedDevice; const char* expectedName; const char* opened; };
    for (const auto& c : { Case { "the saved device is awaited, not the first listed", "Interface B", "Interface B", "Interface B" },
                           Case { "nothing saved: the first device that appears", nullptr, "", "Interface A" } })
    {
        WatchdogFixture f ({}, {});
        std::unique_ptr<juce::XmlElement> saved;
        if (c.savedDevice != nullptr)
        {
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
        EXPECT_EQ (f.events[0].second, c.expectedName) << c.what;

        f.setListed ({ "Interface A", "Interface B" });
        f.watchdog.check();
        EXPECT_EQ (f.openDeviceName(), c.opened) << c.what;
        ASSERT_EQ (f.events.size(), 2u) << c.what;
        EXPECT_EQ (f.events[1].first, Event::reopened) << c.what;
    }
}

TEST (AudioDeviceWatchdog, TheMessagesSayWhatToDo)
{
    for (const auto event : { Event::deviceStopped, Event::noDeviceAtStart })
    {
        const auto [title, text] = kx::AudioDeviceWatchdog::describe (event, "system");
        EXPECT_FALSE (title.isEmpty());
        EXPECT_TRUE (text.contains ("Start the JACK server")) << text;
        EXPECT_TRUE (text.contains ("interface")) << text;
        EXPECT_TRUE (text.contains ("\"system\"")) << text;
        EXPECT_TRUE (text.contains ("by itself")) << text;
    }

    EXPECT_TRUE (kx::AudioDeviceWatchdog::describe (Event::deviceStopped, {}).second.contains ("recording in progress was ended and kept"));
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
    ASSERT_NE (notice.getWindow(), nullptr);
    EXPECT_EQ (notice.getWindow()->getName(), "Audio device stopped");

    juce::TextButton* ok = nullptr;
    for (auto* child : notice.getWindow()->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            ok = button;
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_FALSE (notice.isShowing());

    notice.show ("Audio device stopped", "third");
    notice.dismiss();
    EXPECT_EQ (notice.getWindow(), nullptr);
    EXPECT_FALSE (notice.isShowing());
}
