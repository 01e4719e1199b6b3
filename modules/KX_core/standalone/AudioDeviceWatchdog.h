#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace kx
{
/** Keeps an eye on a device manager's audio device for the standalone application: reports when
    the open device stops under it (the audio server quit, the interface was unplugged) or when
    none could be opened at start, and reopens the last device by itself once it is listed again,
    checking every few seconds while none is open. A device the user closed on purpose (the
    "none" choice) is left closed. A device is back, and reported so, only once its callbacks
    have come since it started: ports that stand on a server say nothing of sound.

    A device can also die while it still says it is open (JUCE's ALSA device ends its I/O thread
    on a failed read or write and stays open): the watchdog counts the device's callbacks and takes
    an open device whose count stands still for well over a second, and for many of its buffer
    periods, on two looks, for one that stopped. Runs on the message thread, apart from the
    counting. */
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
    void stop();

    /** One look at the device: what the timer does. */
    void check();

    bool isWaitingForDevice() const noexcept { return waiting; }
    /** The device awaited or last seen open (output name, else input name). */
    juce::String getDeviceName() const;

    std::function<void (Event, const juce::String& deviceName)> onEvent;

    /** The title and text a user is shown for an event; a stop that ended a take which was kept
        says so. */
    static std::pair<juce::String, juce::String> describe (Event, const juce::String& deviceName, bool endedATake = false);

    /** The clock the standstill of the callbacks is measured with, in milliseconds (tests replace it). */
    std::function<double()> clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };

    /** An open device that has called back is taken for stopped after standing still this long
        and for at least stallPeriods of its buffers; one that has not called back since it
        started gets startGraceMs. The standstill must also be seen on two looks confirmMs apart,
        so a look that comes late after the whole machine paused decides nothing alone. */
    static constexpr double stallMs = 1500.0, startGraceMs = 5000.0, confirmMs = 500.0;
    static constexpr int stallPeriods = 32;

    /** How long after start() the first look (and a report that nothing could be opened) comes. */
    static constexpr int firstCheckMs = 200;

    /** The looks at a device opened while one was awaited, until its callbacks come. */
    static constexpr int firstCallbacksCheckMs = 50;

private:
    /** Added to the device manager's callbacks: counts the device's starts and callbacks, and
        writes silence, which the manager adds to the output. */
    class CallbackCounter : public juce::AudioIODeviceCallback
    {
    public:
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext&) override;
        void audioDeviceAboutToStart (juce::AudioIODevice*) override { starts.fetch_add (1, std::memory_order_relaxed); }
        void audioDeviceStopped() override {}

        std::atomic<std::uint64_t> callbacks { 0 }, starts { 0 };
    };

    void timerCallback() override { check(); }
    bool callbacksStoodStill (juce::AudioIODevice&);
    void forgetCallbackCounts() { watchedDevice = nullptr; }
    void remember (const juce::String& typeName, juce::AudioDeviceManager::AudioDeviceSetup);
    static juce::AudioDeviceManager::AudioDeviceSetup setupOf (const juce::XmlElement& state);
    /** Whether the recorded choice has no channel on that side (inputs, outputs), or on either
        side when none is given. */
    bool userChoseNoChannel (std::optional<bool> input = std::nullopt) const;
    bool userChoseNoDevice() const;
    bool tryToReopen();
    void report (Event);

    juce::AudioDeviceManager& manager;
    const int checkWhileOpenMs, retryWhileClosedMs;
    juce::String rememberedType;
    juce::AudioDeviceManager::AudioDeviceSetup rememberedSetup;
    bool waiting = false, startReportPending = false;

    CallbackCounter counter;
    bool counting = false;
    const juce::AudioIODevice* watchedDevice = nullptr;
    std::uint64_t seenCallbacks = 0, seenStarts = 0;
    double lastAdvanceMs = 0.0, standstillSeenMs = -1.0;
    bool calledBackSinceStart = false;
};
} // namespace kx
