#include "KX_core/standalone/AudioDeviceWatchdog.h"

#include "KX_core/standalone/FirstDeviceSetup.h"

#include <optional>

namespace kx
{
AudioDeviceWatchdog::AudioDeviceWatchdog (juce::AudioDeviceManager& m, int whileOpenMs, int whileClosedMs)
    : manager (m), checkWhileOpenMs (whileOpenMs), retryWhileClosedMs (whileClosedMs)
{
}

AudioDeviceWatchdog::~AudioDeviceWatchdog()
{
    stop();
}

void AudioDeviceWatchdog::stop()
{
    stopTimer();
    onEvent = nullptr;

    if (std::exchange (counting, false))
        manager.removeAudioCallback (&counter);
}

void AudioDeviceWatchdog::CallbackCounter::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                                                             int numOutputs, int numSamples,
                                                                             const juce::AudioIODeviceCallbackContext&)
{
    for (int i = 0; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
            juce::FloatVectorOperations::clear (outputs[i], numSamples);

    callbacks.fetch_add (1, std::memory_order_relaxed);
}

juce::AudioDeviceManager::AudioDeviceSetup AudioDeviceWatchdog::setupOf (const juce::XmlElement& state)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = state.getStringAttribute ("audioOutputDeviceName");
    setup.inputDeviceName = state.getStringAttribute ("audioInputDeviceName");
    setup.sampleRate = state.getDoubleAttribute ("audioDeviceRate");
    setup.bufferSize = state.getIntAttribute ("audioDeviceBufferSize");

    // Inputs that were never chosen are the first alone, as at a first start.
    if (state.hasAttribute ("audioDeviceInChans"))
    {
        setup.inputChannels.parseString (state.getStringAttribute ("audioDeviceInChans"), 2);
        setup.useDefaultInputChannels = false;
    }
    else
    {
        setup = makeFirstDeviceSetup (setup);
    }

    if (state.hasAttribute ("audioDeviceOutChans"))
    {
        setup.outputChannels.parseString (state.getStringAttribute ("audioDeviceOutChans"), 2);
        setup.useDefaultOutputChannels = false;
    }

    return setup;
}

void AudioDeviceWatchdog::remember (const juce::String& typeName, juce::AudioDeviceManager::AudioDeviceSetup setup)
{
    // The manager takes its set-up's channels from the device's active ones, and a JACK device
    // counts only its connected ports as active: one whose ports lost their connections, or whose
    // server went while it opened, shows no input or no output without anyone choosing that. A
    // side left without channels reopens with the channels remembered for it before, else those
    // recorded as chosen for it, else the first set-up's; a side the user cleared stays cleared.
    const auto sameDevice = [&setup] (const juce::AudioDeviceManager::AudioDeviceSetup& other) {
        return setup.inputDeviceName == other.inputDeviceName && setup.outputDeviceName == other.outputDeviceName;
    };
    const auto state = manager.createStateXml();
    auto recorded = state != nullptr ? std::optional (setupOf (*state)) : std::nullopt;

    for (const bool input : { true, false })
    {
        const auto channelsOf = [input] (juce::AudioDeviceManager::AudioDeviceSetup& s) -> juce::BigInteger& {
            return input ? s.inputChannels : s.outputChannels;
        };
        const auto defaultOf = [input] (juce::AudioDeviceManager::AudioDeviceSetup& s) -> bool& {
            return input ? s.useDefaultInputChannels : s.useDefaultOutputChannels;
        };

        if (! channelsOf (setup).isZero() || userChoseNoChannel (input))
            continue;

        auto source = makeFirstDeviceSetup ({});

        if (typeName == rememberedType && sameDevice (rememberedSetup) && ! channelsOf (rememberedSetup).isZero())
            source = rememberedSetup;
        else if (recorded.has_value() && sameDevice (*recorded) && ! channelsOf (*recorded).isZero())
            source = *recorded;

        channelsOf (setup) = channelsOf (source);
        defaultOf (setup) = defaultOf (source);
    }

    rememberedType = typeName;
    rememberedSetup = setup;
}

juce::String AudioDeviceWatchdog::getDeviceName() const
{
    return rememberedSetup.outputDeviceName.isNotEmpty() ? rememberedSetup.outputDeviceName : rememberedSetup.inputDeviceName;
}

void AudioDeviceWatchdog::start (const juce::XmlElement* savedState)
{
    if (! std::exchange (counting, true))
        manager.addAudioCallback (&counter);

    forgetCallbackCounts();
    auto* device = manager.getCurrentAudioDevice();

    if (device != nullptr && device->isOpen())
    {
        remember (manager.getCurrentAudioDeviceType(), manager.getAudioDeviceSetup());
        waiting = false;
        startTimer (checkWhileOpenMs);
        return;
    }

    if (savedState != nullptr && savedState->hasTagName ("DEVICESETUP"))
        remember (savedState->getStringAttribute ("deviceType"), setupOf (*savedState));

    // Reported from the first check, so whoever listens can be wired up after the start.
    waiting = true;
    startReportPending = true;
    startTimer (firstCheckMs);
}

bool AudioDeviceWatchdog::userChoseNoChannel (std::optional<bool> input) const
{
    // Clearing channels is recorded as the chosen set-up; channels the device shows no more (a
    // JACK device whose ports lost their connections) leave the record alone.
    if (auto state = manager.createStateXml())
    {
        const auto recordedNone = [&state] (const char* attribute) {
            juce::BigInteger channels;
            channels.parseString (state->getStringAttribute (attribute, "1"), 2);
            return channels.isZero();
        };

        const auto noInputs = recordedNone ("audioDeviceInChans"), noOutputs = recordedNone ("audioDeviceOutChans");
        return input.has_value() ? (*input ? noInputs : noOutputs) : noInputs && noOutputs;
    }

    return false;
}

bool AudioDeviceWatchdog::userChoseNoDevice() const
{
    // Choosing "none" is recorded as the chosen set-up; a device that died leaves the record alone.
    if (auto state = manager.createStateXml())
        return state->getStringAttribute ("audioOutputDeviceName").isEmpty()
            && state->getStringAttribute ("audioInputDeviceName").isEmpty();
    return false;
}

void AudioDeviceWatchdog::check()
{
    if (std::exchange (startReportPending, false))
        report (Event::noDeviceAtStart);

    auto* device = manager.getCurrentAudioDevice();

    // A device with every channel cleared is left unopened, or open and stopped, on purpose; one
    // that shows no channel because nothing is connected to it is watched as any other.
    const auto setup = manager.getAudioDeviceSetup();
    const auto noChannelChosen = setup.inputChannels.isZero() && setup.outputChannels.isZero() && userChoseNoChannel();

    if (device != nullptr && device->isOpen() && (noChannelChosen || ! callbacksStoodStill (*device)))
    {
        remember (manager.getCurrentAudioDeviceType(), setup);

        // Open is not enough to say the device is back: its callbacks must have come since it
        // started (the player's with them), or its ports could stand there silent while the
        // notice is gone. Until then the notice stays and the looks come often.
        if (waiting && (noChannelChosen || calledBackSinceStart))
        {
            waiting = false;
            report (Event::reopened);
        }

        startTimer (waiting ? firstCallbacksCheckMs : checkWhileOpenMs);
        return;
    }

    forgetCallbackCounts();

    if (device != nullptr && noChannelChosen && ! waiting)
    {
        startTimer (checkWhileOpenMs);
        return;
    }

    if (device != nullptr)
    {
        // Stopped under us (closed, or open and silent, or reopened and never calling back):
        // close it, so the settings show no device and a reopen starts afresh.
        manager.closeAudioDevice();

        if (! waiting)
        {
            waiting = true;
            report (Event::deviceStopped);
        }
    }
    else if (waiting && userChoseNoDevice())
    {
        waiting = false;
    }

    if (! waiting)
    {
        startTimer (checkWhileOpenMs);
        return;
    }

    // Reported as back once its callbacks come, at one of the next looks.
    startTimer (tryToReopen() ? firstCallbacksCheckMs : retryWhileClosedMs);
}

bool AudioDeviceWatchdog::tryToReopen()
{
    const auto& types = manager.getAvailableDeviceTypes();
    juce::AudioIODeviceType* type = nullptr;

    for (auto* t : types)
        if (t->getTypeName() == rememberedType)
            type = t;

    auto setup = rememberedSetup;

    if (type == nullptr || (setup.inputDeviceName.isEmpty() && setup.outputDeviceName.isEmpty()))
    {
        // Nothing remembered: the first type that lists a device, with its default device.
        for (auto* t : types)
        {
            t->scanForDevices();
            const auto outputs = t->getDeviceNames (false), inputs = t->getDeviceNames (true);

            if (! outputs.isEmpty() || ! inputs.isEmpty())
            {
                type = t;
                setup = makeFirstDeviceSetup ({});
                setup.outputDeviceName = outputs[juce::jmax (0, t->getDefaultDeviceIndex (false))];
                setup.inputDeviceName = inputs[juce::jmax (0, t->getDefaultDeviceIndex (true))];
                break;
            }
        }

        if (type == nullptr)
            return false;
    }
    else
    {
        type->scanForDevices();
        const auto listed = [type] (const juce::String& name, bool input) {
            return name.isEmpty() || type->getDeviceNames (input).contains (name);
        };

        if (! listed (setup.outputDeviceName, false) || ! listed (setup.inputDeviceName, true))
            return false;
    }

    if (manager.getCurrentAudioDeviceType() != type->getTypeName())
        manager.setCurrentAudioDeviceType (type->getTypeName(), false);

    // Not recorded as a choice: a failed attempt leaves the saved set-up as the user made it.
    manager.setAudioDeviceSetup (setup, false);

    auto* device = manager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen();
}

bool AudioDeviceWatchdog::callbacksStoodStill (juce::AudioIODevice& device)
{
    const auto now = clockMs();
    const auto callbacks = counter.callbacks.load (std::memory_order_relaxed);
    const auto starts = counter.starts.load (std::memory_order_relaxed);

    // Another device, a restart (a new rate, new channels) or a callback since the last look:
    // the standstill is measured from now.
    if (&device != watchedDevice || starts != seenStarts)
    {
        watchedDevice = &device;
        seenStarts = starts;
        seenCallbacks = callbacks;
        calledBackSinceStart = false;
        lastAdvanceMs = now;
        standstillSeenMs = -1.0;
        return false;
    }

    if (callbacks != seenCallbacks)
    {
        seenCallbacks = callbacks;
        calledBackSinceStart = true;
        lastAdvanceMs = now;
        standstillSeenMs = -1.0;
        return false;
    }

    if (standstillSeenMs < 0.0)
        standstillSeenMs = now;

    const auto rate = device.getCurrentSampleRate();
    const auto periodMs = rate > 0.0 ? 1000.0 * device.getCurrentBufferSizeSamples() / rate : 0.0;
    const auto limit = calledBackSinceStart ? juce::jmax (stallMs, stallPeriods * periodMs) : juce::jmax (startGraceMs, stallPeriods * periodMs);

    return now - lastAdvanceMs >= limit && now - standstillSeenMs >= confirmMs;
}

void AudioDeviceWatchdog::report (Event event)
{
    if (onEvent)
        onEvent (event, getDeviceName());
}

std::pair<juce::String, juce::String> AudioDeviceWatchdog::describe (Event event, const juce::String& deviceName, bool endedATake)
{
    const auto name = deviceName.isNotEmpty() ? "\"" + deviceName + "\"" : TRANS ("The audio device");

    switch (event)
    {
        case Event::deviceStopped:
            return { TRANS ("Audio device stopped"),
                     name + TRANS (" stopped: the audio server quit or the interface was disconnected. ")
                         + (endedATake ? TRANS ("The recording in progress was ended and kept.") + " " : juce::String())
                         + "\n\n"
                         + TRANS ("Start the JACK server again or reconnect the interface: the device opens again by itself "
                                  "as soon as it is back.") };
        case Event::noDeviceAtStart:
            return { TRANS ("No audio device"),
                     TRANS ("No audio device could be opened.\n\n"
                            "Start the JACK server or connect an audio interface: ")
                         + (deviceName.isNotEmpty() ? name : TRANS ("the first device found"))
                         + TRANS (" opens by itself as soon as it appears. You can also choose a device in Settings, "
                                  "Input / Output.") };
        case Event::reopened:
            return { TRANS ("Audio device open"), name + TRANS (" is open again.") };
    }

    return {};
}
} // namespace kx
