#pragma once

// Audio device types for tests: devices with two inputs and four outputs that open, close, show
// a control panel, call back when the test says so and can lose their server or their I/O,
// listed by a world the test changes at will.

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>
#include <vector>

namespace FakeAudio
{
/** What the fakes list and what happened to them. */
struct World
{
    std::map<juce::String, juce::StringArray> listed; ///< device names by type name
    int opens = 0, closes = 0, controlPanelsShown = 0;
    std::vector<juce::BigInteger> inputsOpened; ///< the input channels of every open, in order
};

/** "Interface B" has a control panel; "Broken" never opens. */
class Device : public juce::AudioIODevice
{
public:
    Device (const juce::String& name, const juce::String& typeName, World& w)
        : juce::AudioIODevice (name, typeName), world (w) {}

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2", "Out 3", "Out 4" }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 128, 256, 512 }; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int size) override
    {
        if (getName() == "Broken")
            return lastError = "The interface does not answer";

        ++world.opens;
        world.inputsOpened.push_back (ins);
        ioFailed = false;
        activeIns = ins;
        activeOuts = outs;
        sampleRate = rate;
        bufferSize = size;
        opened = true;
        return lastError = {};
    }

    void close() override
    {
        stop();
        if (opened)
            ++world.closes;
        opened = false;
    }

    /** What a sound server's shutdown does to its client: stopped and closed from under the owner. */
    void loseServer()
    {
        stop();
        opened = false;
    }

    /** What a JACK device does when its ports lose their connections (as when its server goes
        while it activates): it stays open and shows no active channel on that side. */
    void loseConnections (bool inputs = true, bool outputs = true)
    {
        if (inputs)
            activeIns = {};
        if (outputs)
            activeOuts = {};
    }

    /** What an ALSA device does when its interface is pulled out: the I/O thread ends on the
        failed read or write, the device stays open and calls back no more. */
    void loseIo() { ioFailed = true; }

    /** Runs count audio callbacks of one buffer each, as the device's I/O thread would. */
    void deliverCallbacks (int count)
    {
        juce::AudioBuffer<float> ins (juce::jmax (1, activeIns.countNumberOfSetBits()), bufferSize);
        lastOutput.setSize (activeOuts.countNumberOfSetBits(), bufferSize);

        for (int i = 0; i < count && callback != nullptr && ! ioFailed; ++i)
        {
            ins.clear();
            lastOutput.clear();
            callback->audioDeviceIOCallbackWithContext (ins.getArrayOfReadPointers(), activeIns.countNumberOfSetBits(),
                                                        lastOutput.getArrayOfWritePointers(), lastOutput.getNumChannels(),
                                                        bufferSize, {});
        }
    }

    /** What the last callback wrote out. */
    juce::AudioBuffer<float> lastOutput;

    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        if (cb != nullptr)
            cb->audioDeviceAboutToStart (this);
        callback = cb;
    }
    void stop() override
    {
        if (auto* cb = std::exchange (callback, nullptr))
            cb->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr && ! ioFailed; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return getName() == "Interface B"; }
    bool showControlPanel() override
    {
        ++world.controlPanelsShown;
        return true;
    }

private:
    World& world;
    juce::BigInteger activeIns, activeOuts;
    double sampleRate = 48000.0;
    int bufferSize = 256;
    bool opened = false, ioFailed = false;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::String lastError;
};

class Type : public juce::AudioIODeviceType
{
public:
    Type (const juce::String& name, World& w) : juce::AudioIODeviceType (name), world (w) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return world.listed[getTypeName()]; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device == nullptr ? -1 : getDeviceNames (false).indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    /** Tells the type's listeners (the manager) that its devices changed. */
    void announceChange() { callDeviceChangeListeners(); }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        return getDeviceNames (false).contains (name) ? new Device (name, getTypeName(), world) : nullptr;
    }

private:
    World& world;
};

/** A device manager that offers only the fake types, in the order given. */
class Manager : public juce::AudioDeviceManager
{
public:
    explicit Manager (std::vector<std::pair<juce::String, juce::StringArray>> typesToOffer)
    {
        for (auto& [name, devices] : typesToOffer)
        {
            typeNames.add (name);
            world.listed[name] = devices;
        }
    }

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& list) override
    {
        for (auto& name : typeNames)
            list.add (new Type (name, world));
    }

    Device* getFakeDevice() { return dynamic_cast<Device*> (getCurrentAudioDevice()); }

    /** The open device's ports lose their connections (on both sides unless told), and its type
        says so, as JACK's does: the manager then shows no channel there in its set-up. */
    void loseConnectionsOfDevice (bool inputs = true, bool outputs = true)
    {
        getFakeDevice()->loseConnections (inputs, outputs);
        if (auto* type = dynamic_cast<Type*> (getCurrentDeviceTypeObject()))
            type->announceChange();
    }

    World world;

private:
    juce::StringArray typeNames;
};
} // namespace FakeAudio
