#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace kx
{
/** Keeps an eye on a device manager's audio device for the standalone application: reports when
    the open device stops under it (the audio server quit, the interface was unplugged) or when
    none could be opened at start, and reopens the last device by itself once it is listed again,
    checking every few seconds while none is open. A device the user closed on purpose (the
    "none" choice) is left closed. Runs on the message thread. */
class AudioDeviceWatchdog : private juce::Timer
{
public:
    enum class Event
    {
        deviceStopped,     ///< the open device stopped by itself
        noDeviceAtStart,   ///< nothing could be opened at start
        reopened           ///< a device is open again after either of the above
    };

    explicit AudioDeviceWatchdog (juce::AudioDeviceManager&, int checkWhileOpenMs = 1000, int retryWhileClosedMs = 3000);
    ~AudioDeviceWatchdog() override;

    /** Starts watching once the manager was initialised. When nothing is open, the device that
        savedState (the manager's state XML) names is the one awaited. */
    void start (const juce::XmlElement* savedState);

    /** Stops watching for good (quitting): nothing is reported or reopened after this. */
    void stop() { stopTimer(); onEvent = nullptr; }

    /** One look at the device: what the timer does. */
    void check();

    bool isWaitingForDevice() const noexcept { return waiting; }
    /** The device awaited or last seen open (output name, else input name). */
    juce::String getDeviceName() const;

    std::function<void (Event, const juce::String& deviceName)> onEvent;

    /** The title and text a user is shown for an event. */
    static std::pair<juce::String, juce::String> describe (Event, const juce::String& deviceName);

private:
    void timerCallback() override { check(); }
    void remember (const juce::String& typeName, const juce::AudioDeviceManager::AudioDeviceSetup&);
    bool userChoseNoDevice() const;
    bool tryToReopen();
    void report (Event);

    juce::AudioDeviceManager& manager;
    const int checkWhileOpenMs, retryWhileClosedMs;
    juce::String rememberedType;
    juce::AudioDeviceManager::AudioDeviceSetup rememberedSetup;
    bool waiting = false, startReportPending = false;
    static constexpr int firstCheckMs = 200;
};
} // namespace kx
