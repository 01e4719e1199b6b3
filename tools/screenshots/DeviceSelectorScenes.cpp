// The standalone application's audio device selector, on a simulated audio interface (two device
// types, two inputs and two outputs, the first input alone active, 48 kHz, 256 samples), drawn by
// the settings look-and-feel with the input and output page's row metrics: as the page shows it,
// with every optional part asked for (an interface with its own control panel, MIDI, advanced
// settings behind a button), and with no device at all. Then the messages about the audio device
// and about what cannot be opened.
#include "ScreenshotScenes.h"

#include "KX_core/device_selector/KXDeviceSelector.h"
#include "KX_core/look_and_feel/KXSettingsLookAndFeel.h"
#include "KX_core/editor/ExternalLauncher.h"
#include "KX_core/standalone/AudioDeviceWatchdog.h"

namespace
{
// Stands in for hardware: it remembers what it was opened with and reports it back, but never runs
// any audio.
class SimulatedDevice : public juce::AudioIODevice
{
public:
    SimulatedDevice (const juce::String& name, const juce::String& typeName, bool withControlPanel)
        : juce::AudioIODevice (name, typeName), controlPanel (withControlPanel) {}

    bool hasControlPanel() const override { return controlPanel; }

    juce::StringArray getOutputChannelNames() override { return { "system playback 1", "system playback 2" }; }
    juce::StringArray getInputChannelNames() override { return { "system capture 1", "system capture 2" }; }
    // JUCE's manager checks a requested rate and buffer size against these two lists. The 48000
    // and 256 that the page asks for are in them, so they are kept.
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 512, 1024 }; }
    int getDefaultBufferSize() override { return 256; }
    // Stores the channel masks so that the active-channel getters return exactly what was
    // requested. A rate or size of zero or less falls back to 48000 or 256. The empty string
    // returned is JUCE's sign of success.
    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int size) override
    {
        activeIns = ins;
        activeOuts = outs;
        currentRate = rate > 0 ? rate : 48000.0;
        currentSize = size > 0 ? size : 256;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped, so nothing is ever called from an audio thread.
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    // start() and stop() record nothing, so the device counts as playing from open() until
    // close().
    bool isPlaying() override { return opened; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    const bool controlPanel;
    juce::BigInteger activeIns, activeOuts;
    double currentRate = 48000.0;
    int currentSize = 256;
    bool opened = false;
};

// Copied by value from the page options through the manager into each device type. Scenes fill it
// by position, so the order of the two flags matters.
struct SimulatedSystem
{
    bool anyDevice = true, controlPanel = false;
};

class SimulatedType : public juce::AudioIODeviceType
{
public:
    SimulatedType (const juce::String& name, SimulatedSystem system) : juce::AudioIODeviceType (name), simulated (system) {}
    // Nothing to look up, since the names below depend only on a flag fixed at construction.
    void scanForDevices() override {}
    // Ignores whether inputs or outputs are asked for: both directions list the same two devices,
    // or none.
    juce::StringArray getDeviceNames (bool) const override
    {
        return simulated.anyDevice ? juce::StringArray { "Guitar Interface", "Built-in Audio" } : juce::StringArray();
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Searches by name, which works for either direction because both share one list. A null
    // device or an unknown name gives -1.
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? getDeviceNames (false).indexOf (d->getName()) : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // The output name wins, and the input name is used only when the output is empty. The caller
    // owns the returned device, which carries this type's name, "ALSA" or "JACK".
    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
    {
        return new SimulatedDevice (out.isNotEmpty() ? out : in, getTypeName(), simulated.controlPanel);
    }

private:
    const SimulatedSystem simulated;
};

class SimulatedDeviceManager : public juce::AudioDeviceManager
{
public:
    explicit SimulatedDeviceManager (SimulatedSystem system) : simulated (system) {}

    // Does not call the base class, so the machine's real device types are not added and the
    // pictures do not depend on its hardware. The array takes ownership of both types, which
    // differ only in name.
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        types.add (new SimulatedType ("ALSA", simulated));
        types.add (new SimulatedType ("JACK", simulated));
    }

private:
    const SimulatedSystem simulated;
};

// Also filled by position in the scenes below: system, midi, advancedButton, height.
struct SelectorOptions
{
    SimulatedSystem system;
    bool midi = false, advancedButton = false;
    int height = 800;
};

class DeviceSelectorPage : public juce::Component
{
public:
    // The manager is initialised from the options member, not the argument, so options must stay
    // declared ahead of it.
    explicit DeviceSelectorPage (SelectorOptions pageOptions = {})
        : options (pageOptions), manager (options.system)
    {
        setLookAndFeel (&lookAndFeel);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Guitar Interface";
        setup.inputDeviceName = "Guitar Interface";
        // Bit 0 alone activates the first input. The default-channel flags are turned off for
        // inputs and outputs, since otherwise the manager would replace these masks with its
        // default channels.
        setup.inputChannels.setBit (0);
        setup.useDefaultInputChannels = false;
        setup.outputChannels.setRange (0, 2, true);
        setup.useDefaultOutputChannels = false;
        setup.bufferSize = 256;
        setup.sampleRate = 48000.0;
        // Without devices the setup is withheld, as its names would match nothing. The nullptr
        // before it means that no saved state is restored.
        manager.initialise (2, 2, nullptr, false, {}, options.system.anyDevice ? &setup : nullptr);

        selector = std::make_unique<KXAudioDeviceSelectorComponent> (manager, 0, 2, 0, 2, options.midi, options.midi, false,
                                                                     options.advancedButton);
        addAndMakeVisible (*selector);
        // Triggers resized(), which uses the selector, so the selector has to exist by now.
        setSize (900, options.height);

        // Either pointer may be null, and then there is nothing to open.
        if (auto* panel = selector->getSettingsPanel())
            if (auto* advanced = panel->getAdvancedSettingsButton())
            {
                // triggerClick() only posts the click; running the message loop for 50 ms lets it
                // arrive before the page is drawn.
                advanced->triggerClick();
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            }
    }

    ~DeviceSelectorPage() override
    {
        // The selector is destroyed while the manager and the look-and-feel still exist. The
        // look-and-feel is then detached, because a component must not keep pointing at one that
        // is being deleted.
        selector = nullptr;
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (39, 40, 43)); }

    void resized() override
    {
        // The input and output page's metrics for its width and height.
        // The page's height is the one it has beside the settings page (800 for 900 wide).
        const auto W = (float) getWidth(), H = (float) getHeight();
        // At 900 wide, p = 27, q = 24 and b = 45.9. q follows the width alone, so the taller page
        // of 1130 keeps the same row metrics.
        const auto p = 0.03f * W, q = 0.03f * 800.0f * W / 900.0f, b = 1.7f * p;
        selector->setRowMetrics ({ 1.5f * p, p, 0.29f * W, 0.32f * W, 0.015f * W, q });
        // For 900 by 800 the top is 45.9 + 48 = 93.9 and the height 800 - 45.9 - 72 = 682.1, so
        // the selector ends at 776, one q above the bottom edge.
        selector->setBoundsFloat (0.0f, b + 2.0f * q, W, H - b - 3.0f * q);
        selector->updateAllControls();
    }

private:
    // The order of these members matters: options feed the manager, and the selector, declared
    // last, uses the manager and the look-and-feel.
    const SelectorOptions options;
    KXSettingsLookAndFeel lookAndFeel;
    SimulatedDeviceManager manager;
    std::unique_ptr<KXAudioDeviceSelectorComponent> selector;
};

const screenshots::SceneRegistration deviceSelectorPage { "standalone/audio-device-selector.png",
                                                          [] { return std::make_unique<DeviceSelectorPage>(); } };
// The inner braces are anyDevice and controlPanel, followed by midi, advancedButton and the
// height, raised from 800 to 1130 to give the extra parts room.
const screenshots::SceneRegistration deviceSelectorAllParts {
    "standalone/audio-device-selector-all-parts.png",
    [] { return std::make_unique<DeviceSelectorPage> (SelectorOptions { { true, true }, true, true, 1130 }); } };
const screenshots::SceneRegistration deviceSelectorNoDevice {
    "standalone/audio-device-selector-no-device.png",
    [] { return std::make_unique<DeviceSelectorPage> (SelectorOptions { { false, false }, false, false, 800 }); } };

/** A message box as the application shows it, drawn in place instead of on the desktop. */
class MessagePage : public juce::Component
{
public:
    MessagePage (const juce::String& title, const juce::String& message)
        : box (title, message, juce::MessageBoxIconType::NoIcon)
    {
        // Adding a button makes the AlertWindow lay itself out again, so its size is read only
        // afterwards. The box is never run modally, so the result value 1 goes unused.
        box.addButton (TRANS ("OK"), 1);
        addAndMakeVisible (box);
        setSize (box.getWidth() + 40, box.getHeight() + 40);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (28, 25, 22)); }
    // Moves the box without resizing it; the 40 added to each dimension becomes a margin of 20 on
    // every side.
    void resized() override { box.setCentrePosition (getLocalBounds().getCentre()); }

private:
    juce::AlertWindow box;
};

// The pair holds the title and then the message. The lambda copies it, because the parameter is
// gone by the time a page is built.
screenshots::SceneRegistration messageScene (const char* path, std::pair<juce::String, juce::String> text)
{
    return { path, [text] { return std::make_unique<MessagePage> (text.first, text.second); } };
}

using Watchdog = kx::AudioDeviceWatchdog;
// The wording comes from the watchdog's own describe(), so the pictures follow any change made to
// the texts there.
const auto deviceStoppedMessage = messageScene ("standalone/message-device-stopped.png",
                                                Watchdog::describe (Watchdog::Event::deviceStopped, "system"));
const auto noDeviceMessage = messageScene ("standalone/message-no-device.png",
                                           Watchdog::describe (Watchdog::Event::noDeviceAtStart, "system"));
const auto cannotOpenMessage = messageScene (
    "standalone/message-cannot-open.png",
    kx::ExternalLauncher::describeCannotOpen ("/usr/lib/vst3/Tonewick - Gemel.vst3/Contents/Resources/Tonewick - Gemel - User Manual.html"));
} // namespace
