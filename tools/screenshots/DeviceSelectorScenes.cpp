// The standalone application's audio device selector, on a simulated audio interface (two device
// types, two inputs and two outputs, the first input alone active, 48 kHz, 256 samples), drawn by
// the settings look-and-feel with the input and output page's row metrics.
#include "ScreenshotScenes.h"

#include "KX_core/device_selector/KXDeviceSelector.h"
#include "KX_core/look_and_feel/KXSettingsLookAndFeel.h"

namespace
{
class SimulatedDevice : public juce::AudioIODevice
{
public:
    SimulatedDevice (const juce::String& name, const juce::String& typeName) : juce::AudioIODevice (name, typeName) {}

    juce::StringArray getOutputChannelNames() override { return { "system playback 1", "system playback 2" }; }
    juce::StringArray getInputChannelNames() override { return { "system capture 1", "system capture 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 512, 1024 }; }
    int getDefaultBufferSize() override { return 256; }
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
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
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
    juce::BigInteger activeIns, activeOuts;
    double currentRate = 48000.0;
    int currentSize = 256;
    bool opened = false;
};

class SimulatedType : public juce::AudioIODeviceType
{
public:
    explicit SimulatedType (const juce::String& name) : juce::AudioIODeviceType (name) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Guitar Interface", "Built-in Audio" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? getDeviceNames (false).indexOf (d->getName()) : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
    {
        return new SimulatedDevice (out.isNotEmpty() ? out : in, getTypeName());
    }
};

class SimulatedDeviceManager : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        types.add (new SimulatedType ("ALSA"));
        types.add (new SimulatedType ("JACK"));
    }
};

class DeviceSelectorPage : public juce::Component
{
public:
    DeviceSelectorPage()
    {
        setLookAndFeel (&lookAndFeel);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Guitar Interface";
        setup.inputDeviceName = "Guitar Interface";
        setup.inputChannels.setBit (0);
        setup.useDefaultInputChannels = false;
        setup.outputChannels.setRange (0, 2, true);
        setup.useDefaultOutputChannels = false;
        setup.bufferSize = 256;
        setup.sampleRate = 48000.0;
        manager.initialise (2, 2, nullptr, false, {}, &setup);

        selector = std::make_unique<KXAudioDeviceSelectorComponent> (manager, 0, 2, 0, 2, false, false, false, false);
        addAndMakeVisible (*selector);
        setSize (900, 800);
    }

    ~DeviceSelectorPage() override
    {
        selector = nullptr;
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (39, 40, 43)); }

    void resized() override
    {
        // The input and output page's metrics for its width and height.
        const auto W = (float) getWidth(), H = (float) getHeight();
        const auto p = 0.03f * W, q = 0.03f * H, b = 1.7f * p;
        selector->setRowMetrics ({ 1.5f * p, p, 0.29f * W, 0.32f * W, 0.015f * W, q });
        selector->setBoundsFloat (0.0f, b + 2.0f * q, W, H - b - 3.0f * q);
    }

private:
    KXSettingsLookAndFeel lookAndFeel;
    SimulatedDeviceManager manager;
    std::unique_ptr<KXAudioDeviceSelectorComponent> selector;
};

const screenshots::SceneRegistration deviceSelectorPage { "standalone/audio-device-selector.png",
                                                          [] { return std::make_unique<DeviceSelectorPage>(); } };
} // namespace
