#pragma once

// The standalone application's plug-in holder: owns the processor, the audio device manager and
// the processor player; keeps the plug-in state, the device set-up and the feedback-protection
// switch in the application's properties. Adapted from JUCE 7.0.5's StandalonePluginHolder
// (GPL v3): the holder has no audio-settings dialog of its own (the editor sets
// onShowAudioSettings), the input starts muted on a first start, and a first device set-up opens
// the first input alone with 128-sample buffers.
//
// Header-only: the standalone build's application object (product/Standalone) creates the window,
// and the editor finds the window among the desktop's components by its type to reach the holder.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "KX_core/standalone/AudioDeviceWatchdog.h"
#include "KX_core/standalone/FirstDeviceSetup.h"
#include "KX_core/standalone/JackAudioDevice.h"
#include "KX_core/standalone/TypedNameFileDialog.h"
#include "KX_core/processor/StateLoadReporting.h"
#include "KX_core/settings/FileKind.h"
#include "atomic_file/AtomicFileWriter.h"
#include "bounded_xml/BoundedXml.h"
#include "outside_values/Base64Block.h"
#include "outside_values/NumberText.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

/** Made by the product's plug-in entry; the holder calls it once per processor it creates. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace juce
{

class KorvaneStandalonePluginHolder : public AudioIODeviceCallback,
                                      private Timer,
                                      private Value::Listener
{
public:
    struct PluginInOuts { short numIns, numOuts; };

    /** Passes device callbacks on in blocks no longer than the device's buffer size, so the
        processor never sees a block longer than the one it was prepared for, whatever the device
        driver hands over. */
    class CallbackMaxSizeEnforcer : public AudioIODeviceCallback
    {
    public:
        explicit CallbackMaxSizeEnforcer (AudioIODeviceCallback& callbackIn) : inner (callbackIn) {}

        void audioDeviceAboutToStart (AudioIODevice* device) override
        {
            maximumSize = jmax (1, device->getCurrentBufferSizeSamples());
            storedInputChannels.resize ((size_t) device->getActiveInputChannels().countNumberOfSetBits());
            storedOutputChannels.resize ((size_t) device->getActiveOutputChannels().countNumberOfSetBits());
            inner.audioDeviceAboutToStart (device);
        }

        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels,
                                               int numSamples, const AudioIODeviceCallbackContext& context) override
        {
            // A driver that hands over other channel counts than it announced gets no more
            // pointers passed on than it gave.
            const auto numIns = std::min ((size_t) jmax (0, numInputChannels), storedInputChannels.size());
            const auto numOuts = std::min ((size_t) jmax (0, numOutputChannels), storedOutputChannels.size());

            for (int position = 0; position < numSamples;)
            {
                const auto blockLength = jmin (maximumSize, numSamples - position);

                for (size_t i = 0; i < numIns; ++i)
                    storedInputChannels[i] = inputChannelData[i] != nullptr ? inputChannelData[i] + position : nullptr;
                for (size_t i = 0; i < numOuts; ++i)
                    storedOutputChannels[i] = outputChannelData[i] != nullptr ? outputChannelData[i] + position : nullptr;

                inner.audioDeviceIOCallbackWithContext (storedInputChannels.data(), (int) numIns,
                                                        storedOutputChannels.data(), (int) numOuts,
                                                        blockLength, context);
                position += blockLength;
            }
        }

        void audioDeviceStopped() override { inner.audioDeviceStopped(); }

        int getMaximumSize() const noexcept { return maximumSize; }

    private:
        AudioIODeviceCallback& inner;
        int maximumSize = std::numeric_limits<int>::max();
        std::vector<const float*> storedInputChannels;
        std::vector<float*> storedOutputChannels;
    };

    KorvaneStandalonePluginHolder (PropertySet* settingsToUse,
                                   bool takeOwnershipOfSettings = true,
                                   const String& preferredDefaultDeviceName = String(),
                                   const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                                   const Array<PluginInOuts>& channels = Array<PluginInOuts>(),
                                   bool shouldAutoOpenMidiDevices = false)
        : settings (settingsToUse, takeOwnershipOfSettings),
          channelConfiguration (channels),
          autoOpenMidiDevices (shouldAutoOpenMidiDevices)
    {
        shouldMuteInput.addListener (this);
        shouldMuteInput = true;

        createPlugin();

        const auto inChannels = channelConfiguration.size() > 0 ? (int) channelConfiguration[0].numIns
                                                                : processor->getMainBusNumInputChannels();

        if (preferredSetupOptions != nullptr)
            options = std::make_unique<AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

        const auto audioInputRequired = inChannels > 0;

        if (audioInputRequired && RuntimePermissions::isRequired (RuntimePermissions::recordAudio)
            && ! RuntimePermissions::isGranted (RuntimePermissions::recordAudio))
            RuntimePermissions::request (RuntimePermissions::recordAudio,
                                         [this, preferredDefaultDeviceName] (bool granted) { init (granted, preferredDefaultDeviceName); });
        else
            init (audioInputRequired, preferredDefaultDeviceName);
    }

    ~KorvaneStandalonePluginHolder() override
    {
        stopTimer();

        // The device set-up is stored while the device still runs, then the device stops
        // before the processor goes.
        if (! audioStopped)
        {
            saveAudioDeviceState();
            stopAudioDevice();
        }

        deletePlugin();
        deviceManager.removeMidiInputDeviceCallback ({}, &player);
        shouldMuteInput.removeListener (this);
    }

    /** Closes the audio device for good (quitting): when this returns, no audio callback runs
        and none will start. */
    void stopAudioDevice()
    {
        deviceWatchdog.stop();
        deviceManager.removeAudioCallback (&maxSizeEnforcer);
        deviceManager.closeAudioDevice();
        audioStopped = true;
    }

    bool isAudioStopped() const noexcept { return audioStopped; }

    //==============================================================================
    virtual void createPlugin()
    {
        PluginHostType::jucePlugInClientCurrentWrapperType = AudioProcessor::wrapperType_Standalone;
        AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Standalone);
        std::unique_ptr<AudioProcessor> created (::createPluginFilter());
        AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);

        processor = std::move (created);
        processor->disableNonMainBuses();
        processor->setRateAndBufferSizeDetails (44100, 512);

        processorHasPotentialFeedbackLoop = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
    }

    virtual void deletePlugin()
    {
        stopPlaying();
        processor = nullptr;
    }

    int getNumInputChannels() const
    {
        if (processor == nullptr)
            return 0;
        return channelConfiguration.size() > 0 ? channelConfiguration[0].numIns : processor->getMainBusNumInputChannels();
    }

    int getNumOutputChannels() const
    {
        if (processor == nullptr)
            return 0;
        return channelConfiguration.size() > 0 ? channelConfiguration[0].numOuts : processor->getMainBusNumOutputChannels();
    }

    static String getFilePatterns (const String& fileSuffix)
    {
        if (fileSuffix.isEmpty())
            return {};
        return (fileSuffix.startsWithChar ('.') ? "*" : "*.") + fileSuffix;
    }

    /** The set-up a device opens with when nothing is stored (see kx::makeFirstDeviceSetup). */
    static AudioDeviceManager::AudioDeviceSetup makeFirstDeviceSetup (AudioDeviceManager::AudioDeviceSetup setup)
    {
        return kx::makeFirstDeviceSetup (std::move (setup));
    }

    //==============================================================================
    Value& getMuteInputValue() { return shouldMuteInput; }
    bool getProcessorHasPotentialFeedbackLoop() const { return processorHasPotentialFeedbackLoop; }
    bool isInputMuted() const noexcept { return muteInput.load(); }

    void valueChanged (Value& value) override { muteInput.exchange ((bool) value.getValue()); }

    //==============================================================================
    File getLastFile() const
    {
        File f;

        if (settings != nullptr)
        {
            const auto path = settings->getValue ("lastStateFile");
            if (File::isAbsolutePath (path))
                f = File (path);
        }

        if (f == File())
            f = File::getSpecialLocation (File::userDocumentsDirectory);

        return f;
    }

    void setLastFile (const File& file)
    {
        if (settings != nullptr)
            settings->setValue ("lastStateFile", file.getFullPathName());
    }

    /** Save and Load write and read the file whose name is in the dialog's name box, as typed. */
    void askUserToSaveState (const String& fileSuffix = String())
    {
        stateFileDialog = std::make_unique<kx::TypedNameFileDialog> (TRANS ("Save current state"), getLastFile(),
                                                                     getFilePatterns (fileSuffix), kx::TypedNameFileDialog::Purpose::save);
        stateFileDialog->launch ([this] (const File& chosen)
        {
            if (chosen == File {})
                return;

            setLastFile (chosen);

            if (const auto saved = saveStateToFile (chosen); saved.failed())
                MessageManager::callAsync ([message = describeFailedSave (chosen, saved)]
                {
                    AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, TRANS ("Error whilst saving"), message);
                });
        });
    }

    void askUserToLoadState (const String& fileSuffix = String())
    {
        stateFileDialog = std::make_unique<kx::TypedNameFileDialog> (TRANS ("Load a saved state"), getLastFile(),
                                                                     getFilePatterns (fileSuffix), kx::TypedNameFileDialog::Purpose::open);
        stateFileDialog->launch ([this] (const File& chosen)
        {
            if (chosen == File {})
                return;

            setLastFile (chosen);

            // Shown once the file dialog has closed, so the message is not left over it.
            if (const auto loaded = loadStateFromFile (chosen); loaded.failed())
                MessageManager::callAsync ([message = describeRefusedLoad (chosen, loaded)]
                {
                    AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, TRANS ("Error whilst loading"), message);
                });
        });
    }

    /** What the user is told when Load refuses a file: its name, why, and that nothing changed. */
    static String describeRefusedLoad (const File& file, const Result& loaded)
    {
        const auto reason = loaded.getErrorMessage();
        return file.getFileName() + TRANS (" was not loaded.") + "\n" + reason.substring (0, 1).toUpperCase() + reason.substring (1)
               + ".\n" + TRANS ("The current settings are kept.");
    }

    /** What the user is told when Save could not write the file: its name, why, and that a file
        that was there is as it was. */
    static String describeFailedSave (const File& file, const Result& saved)
    {
        const auto reason = saved.getErrorMessage();
        return file.getFileName() + TRANS (" was not saved.") + "\n" + reason.substring (0, 1).toUpperCase() + reason.substring (1)
               + (file.existsAsFile() ? ".\n" + TRANS ("The file keeps what it held before.") : String ("."));
    }

    /** Writes the plug-in state (the bytes a host stores) to the file whole, or fails saying why
        and leaves the file as it was. */
    Result saveStateToFile (const File& file)
    {
        if (processor == nullptr)
            return Result::fail (TRANS ("the plug-in is not running"));

        MemoryBlock data;
        processor->getStateInformation (data);
        return kx::replaceFileAtomically (file, data);
    }

    /** Hands the file's bytes to the processor's state reader, the same one a host's state goes
        through. Fails, saying why for the user, when the file cannot be read or the processor
        refuses it; a refused file changes nothing. A file larger than any state is not read. */
    Result loadStateFromFile (const File& file)
    {
        MemoryBlock data;

        if (processor == nullptr)
            return Result::fail (TRANS ("the plug-in is not running"));

        if (! file.existsAsFile())
            return Result::fail (TRANS ("it does not exist"));

        // Looked at, not opened: a pipe would hold the application until something wrote to it.
        if (const auto kind = kx::describeNonRegularFile (file); kind.isNotEmpty())
            return Result::fail (TRANS ("it is ") + kind + TRANS (", not a file"));

        if (file.getSize() > (int64) maximumStateFileBytes)
            return Result::fail (TRANS ("it is too large to be a saved state of ") + processor->getName());

        if (! file.loadFileAsData (data))
            return Result::fail (TRANS ("it cannot be read"));

        if (data.isEmpty() || data.getSize() > maximumStateFileBytes)
            return Result::fail (TRANS ("it is not a saved state of ") + processor->getName());

        if (auto* reporting = dynamic_cast<kx::StateLoadReporting*> (processor.get()))
            return reporting->loadStateReportingResult (data.getData(), (int) data.getSize());

        processor->setStateInformation (data.getData(), (int) data.getSize());
        return Result::ok();
    }

    /** No state file is read beyond this: states are far smaller, and the whole file is held in
        memory while the audio waits for the load. */
    static constexpr size_t maximumStateFileBytes = 64u * 1024u * 1024u;

    //==============================================================================
    void startPlaying() { player.setProcessor (processor.get()); }
    void stopPlaying() { player.setProcessor (nullptr); }

    /** Opens the editor's audio settings; the editor sets this when it opens in the application. */
    void showAudioSettings()
    {
        if (onShowAudioSettings)
            onShowAudioSettings();
        else if (onShowFallbackAudioSettings)
            onShowFallbackAudioSettings();
    }

    void saveAudioDeviceState()
    {
        if (settings != nullptr)
        {
            auto xml = deviceManager.createStateXml();
            settings->setValue ("audioSetup", xml.get());
            settings->setValue ("shouldMuteInput", (bool) shouldMuteInput.getValue());
        }
    }

    void reloadAudioDeviceState (bool enableAudioInput,
                                 const String& preferredDefaultDeviceName,
                                 const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
    {
        const auto savedState = readSavedAudioSetup();

        // JUCE reads any text but a number as off: a damaged value must not open the input.
        if (settings != nullptr)
            shouldMuteInput.setValue (kx::outside::readFlag (settings->getValue ("shouldMuteInput")).value_or (true));

        auto inputChannels = getNumInputChannels();
        auto outputChannels = getNumOutputChannels();

        if (inputChannels == 0 && outputChannels == 0 && processor != nullptr && processor->isMidiEffect())
            outputChannels = 1;

        const auto firstSetup = kx::makeFirstDeviceSetup (preferredSetupOptions != nullptr ? *preferredSetupOptions
                                                                                           : AudioDeviceManager::AudioDeviceSetup {});
        kx::openStoredOrFirstDevice (deviceManager, enableAudioInput ? inputChannels : 0, outputChannels, savedState.get(),
                                     preferredDefaultDeviceName, firstSetup);
    }

    void setupAudioDevices (bool enableAudioInput,
                            const String& preferredDefaultDeviceName,
                            const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
    {
        deviceManager.addAudioCallback (&maxSizeEnforcer);
        deviceManager.addMidiInputDeviceCallback ({}, &player);

        AudioDeviceManager::AudioDeviceSetup setup;

        if (preferredSetupOptions != nullptr)
        {
            setup = *preferredSetupOptions;
        }
        else if (preferredDefaultDeviceName.isNotEmpty())
        {
            const auto found = findDeviceType (preferredDefaultDeviceName);
            deviceManager.setCurrentAudioDeviceType (found.typeName, true);
            setup.inputDeviceName = found.inputDeviceName;
            setup.outputDeviceName = found.outputDeviceName;
        }

        const auto firstSetup = makeFirstDeviceSetup (setup);
        reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName, &firstSetup);
    }

    //==============================================================================
    void savePluginState()
    {
        if (settings != nullptr && processor != nullptr)
        {
            MemoryBlock data;
            processor->getStateInformation (data);
            settings->setValue ("filterState", data.toBase64Encoding());
        }
    }

    /** Loads the state kept in the settings through the processor's state reader. A value that
        does not decode, or a state the processor refuses, changes nothing and is told once the
        window shows (getRefusedSavedStateMessage). */
    void reloadPluginState()
    {
        refusedSavedState = {};

        if (settings == nullptr || processor == nullptr || ! settings->containsKey ("filterState"))
            return;

        const auto text = settings->getValue ("filterState");
        MemoryBlock data;

        if (text.isEmpty())
            return;

        // The count before the dot is read only as far as the characters after it can carry it:
        // JUCE's own decoder allocates whatever it says (-1 and 3000000000 end in bad_alloc).
        if (! kx::outside::decodeBase64Block (text, data) || data.isEmpty())
        {
            refusedSavedState = TRANS ("it is damaged");
            Logger::writeToLog ("Error: the saved state in the settings is refused: " + refusedSavedState);
            return;
        }

        if (auto* reporting = dynamic_cast<kx::StateLoadReporting*> (processor.get()))
        {
            if (const auto loaded = reporting->loadStateReportingResult (data.getData(), (int) data.getSize()); loaded.failed())
                refusedSavedState = loaded.getErrorMessage();

            return;
        }

        processor->setStateInformation (data.getData(), (int) data.getSize());
    }

    /** What the user is told when the sound kept in the settings was refused at start, and why;
        empty when it was read or there was none. */
    String getRefusedSavedStateMessage() const
    {
        if (refusedSavedState.isEmpty())
            return {};

        return TRANS ("The sound saved when the application last closed could not be read: ") + refusedSavedState + ".\n"
               + TRANS ("The default sound is used, and saved in place of the damaged one.");
    }

    //==============================================================================
    std::function<void()> onShowAudioSettings;
    /** What the window shows while the editor has not set onShowAudioSettings. */
    std::function<void()> onShowFallbackAudioSettings;

    OptionalScopedPointer<PropertySet> settings;
    std::unique_ptr<AudioProcessor> processor;
   #ifdef JucePlugin_Name
    static constexpr const char* jackClientName = JucePlugin_Name;
   #else
    static constexpr const char* jackClientName = "JUCEJack";
   #endif
    /** JUCE's manager with our JACK device type, which never blocks the message thread on the server. */
    kx::StandaloneAudioDeviceManager deviceManager { jackClientName };
    /** Reports a device that stops or cannot be opened and reopens it when it returns. */
    kx::AudioDeviceWatchdog deviceWatchdog { deviceManager };
    AudioProcessorPlayer player;
    Array<PluginInOuts> channelConfiguration;

    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput { true };
    Value shouldMuteInput;
    AudioBuffer<float> emptyBuffer;
    bool autoOpenMidiDevices;

    std::unique_ptr<AudioDeviceManager::AudioDeviceSetup> options;
    Array<MidiDeviceInfo> lastMidiDevices;

    CallbackMaxSizeEnforcer maxSizeEnforcer { *this };
    std::unique_ptr<kx::TypedNameFileDialog> stateFileDialog;
    bool audioStopped = false;
    /** Why the state kept in the settings was refused at start; empty when it was read. */
    String refusedSavedState;

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const AudioIODeviceCallbackContext& context) override
    {
        if (muteInput.load())
        {
            if (! emptyBuffer.hasBeenCleared())
                emptyBuffer.clear();

            // The silent buffer was sized for the device's block; the size enforcer keeps every
            // block within it.
            if (numInputChannels > emptyBuffer.getNumChannels() || numSamples > emptyBuffer.getNumSamples())
                numInputChannels = 0;

            inputChannelData = emptyBuffer.getArrayOfReadPointers();
        }

        player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData,
                                                 numOutputChannels, numSamples, context);
    }

    void audioDeviceAboutToStart (AudioIODevice* device) override
    {
        emptyBuffer.setSize (device->getActiveInputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples());
        emptyBuffer.clear();
        player.audioDeviceAboutToStart (device);
        player.setMidiOutput (deviceManager.getDefaultMidiOutput());
    }

    void audioDeviceStopped() override
    {
        player.setMidiOutput (nullptr);
        player.audioDeviceStopped();
        emptyBuffer.setSize (0, 0);
    }

private:
    void init (bool enableAudioInput, const String& preferredDefaultDeviceName)
    {
        setupAudioDevices (enableAudioInput, preferredDefaultDeviceName, options.get());
        reloadPluginState();
        startPlaying();

        deviceWatchdog.start (readSavedAudioSetup().get());

        if (autoOpenMidiDevices)
            startTimer (500);
    }

    /** The device set-up stored in the settings; its size and nesting are checked before it is
        parsed, as for every settings file, and a value no device manager wrote is left out. */
    std::unique_ptr<XmlElement> readSavedAudioSetup() const
    {
        if (settings == nullptr)
            return nullptr;

        kx::xml::Verdict verdict;
        auto setup = kx::xml::parse (settings->getValue ("audioSetup"), kx::xml::Limits {}, verdict);

        if (setup != nullptr)
            kx::dropUnreadableDeviceValues (*setup);

        return setup;
    }

    struct SearchResult { String typeName, inputDeviceName, outputDeviceName; };

    SearchResult findDeviceType (const String& preferredName)
    {
        const auto& types = deviceManager.getAvailableDeviceTypes();

        const auto firstMatch = [&preferredName] (const StringArray& names) {
            for (const auto& name : names)
                if (name.matchesWildcard (preferredName, true))
                    return name;
            return String();
        };

        for (const bool needBoth : { true, false })
        {
            for (auto* type : types)
            {
                type->scanForDevices();
                const auto in = firstMatch (type->getDeviceNames (true));
                const auto out = firstMatch (type->getDeviceNames (false));

                if (needBoth ? (in.isNotEmpty() && out.isNotEmpty()) : (in.isNotEmpty() || out.isNotEmpty()))
                    return { type->getTypeName(), in, out };
            }
        }

        return { deviceManager.getCurrentAudioDeviceType(), {}, {} };
    }

    void timerCallback() override
    {
        const auto newMidiDevices = MidiInput::getAvailableDevices();

        if (newMidiDevices != lastMidiDevices)
        {
            for (auto& oldDevice : lastMidiDevices)
                if (! newMidiDevices.contains (oldDevice))
                    deviceManager.setMidiInputDeviceEnabled (oldDevice.identifier, false);

            for (auto& newDevice : newMidiDevices)
                if (! lastMidiDevices.contains (newDevice))
                    deviceManager.setMidiInputDeviceEnabled (newDevice.identifier, true);

            lastMidiDevices = newMidiDevices;
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneStandalonePluginHolder)
};

} // namespace juce
