#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <future>
#include <memory>

namespace kx
{
/** How long the message thread waits for a JACK server's answer before it gives the client up. A
    healthy server answers a scan within tens of milliseconds; a scan that is late on a loaded
    machine is not lost: the next scan takes its answer. */
struct JackTimeouts
{
    std::chrono::milliseconds scan { 500 }, open { 2000 };
};

/** The JACK device type of the standalone application, in place of JUCE's, under the same name
    ("JACK"), with the same device names (the clients that own ports), the same ports (in_N and
    out_N of the client) and the same channel choices.

    JACK's server may stop or freeze at any moment, and libjack calls its clients back on threads
    of its own. Three rules keep the application alive through that:
    - nothing that libjack can call back is freed while libjack may still call it: a client's
      callbacks reach a session object that its worker thread owns until the client is closed;
    - libjack's threads never wait for anyone: the callbacks only set flags (libjack may cancel
      its threads, so they also call nothing that could be a cancellation point), which the
      device reads on the message thread with a timer;
    - the message thread never calls libjack: every open, scan, activation, deactivation and
      close runs on a worker thread; the message thread waits for an answer only as long as a
      bound, then gives the client up (left to its worker, which closes it if the server ever
      answers) and reports the device as failed. Closing never waits. */
class JackAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    using Timeouts = JackTimeouts;

    explicit JackAudioIODeviceType (juce::String clientName, Timeouts = {});
    ~JackAudioIODeviceType() override;

    /** Lists the server's clients. Waits for the listing at most Timeouts::scan; a server that
        does not answer lists nothing, and later scans do not wait again while that one hangs. */
    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** Whether libjack could be loaded (it is loaded at run time, as JUCE does). */
    static bool isLibraryAvailable();

private:
    struct ScanResult
    {
        juce::StringArray inputs, outputs;
    };

    const juce::String clientName;
    const Timeouts timeouts;
    // Opaque here: the session of the scanning client, and the operations of our devices' clients
    // that the server has not answered yet.
    std::shared_ptr<void> scanSession;
    const std::shared_ptr<void> unanswered;
    juce::StringArray inputNames, outputNames;
    std::shared_future<ScanResult> pendingScan;
    std::chrono::steady_clock::time_point pendingScanDeadline;
    bool hasScanned = false, unansweredBefore = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioIODeviceType)
};

/** JUCE's device manager with our JACK type in place of JUCE's (and next to ALSA when JUCE was
    built without one). */
class StandaloneAudioDeviceManager : public juce::AudioDeviceManager
{
public:
    explicit StandaloneAudioDeviceManager (juce::String jackClientName, JackAudioIODeviceType::Timeouts = {});

protected:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>&) override;

private:
    const juce::String jackClientName;
    const JackAudioIODeviceType::Timeouts jackTimeouts;
};
} // namespace kx
