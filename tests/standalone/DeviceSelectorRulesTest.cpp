/*
 * Compares the selector's label, sample rate and channel rules with tables of expected results,
 * then lays out a real selector over a device manager whose one device type lists nothing. The
 * rule tests call free functions and share no state. The last test depends on its order: the
 * manager is initialised before the selector is built on it, and row metrics and bounds are set
 * before positions are read.
 */
#include <gtest/gtest.h>

#include "KX_core/device_selector/DeviceSelectorRules.h"
#include "KX_core/device_selector/KXDeviceSelector.h"

using namespace DeviceSelectorRules;

TEST (DeviceSelectorRules, LabelFormats)
{
    // The time is samples / rate * 1000 with one decimal: 256 / 48000 gives 5.33, shown as 5.3,
    // and 1024 / 96000 gives 10.67, shown as 10.7. A whole result keeps its decimal, as in 10.0.
    struct BufferCase { int samples; double rate; const char* expected; };
    for (const auto& c : { BufferCase { 256, 48000.0, "256 samples (5.3 ms)" },
                           BufferCase { 256, 0.0, "256 samples (5.3 ms)" },   // no current rate: 48000 Hz
                           BufferCase { 128, 44100.0, "128 samples (2.9 ms)" },
                           BufferCase { 1024, 96000.0, "1024 samples (10.7 ms)" },
                           BufferCase { 480, 48000.0, "480 samples (10.0 ms)" } })
        EXPECT_EQ (formatBufferSize (c.samples, c.rate), c.expected) << c.samples << " at " << c.rate;

    // Rates go to the nearest whole number, not down: 47999.6 must give 48000, where cutting off
    // the fraction would give 47999. Id and label have to agree on it.
    struct RateCase { double rate; int id; const char* expected; };
    for (const auto& c : { RateCase { 44100.0, 44100, "44100 Hz" },
                           RateCase { 44100.4, 44100, "44100 Hz" },
                           RateCase { 47999.6, 48000, "48000 Hz" },
                           RateCase { 96000.0, 96000, "96000 Hz" } })
    {
        EXPECT_EQ (getSampleRateId (c.rate), c.id) << c.rate;
        EXPECT_EQ (formatSampleRate (c.rate), c.expected) << c.rate;
    }

    EXPECT_EQ (getNoDeviceString(), "<< none >>");
}

TEST (DeviceSelectorRules, ChannelFlipsKeepTheLimits)
{
    const auto bits = [] (std::initializer_list<int> set) {
        juce::BigInteger b;
        for (auto i : set)
            b.setBit (i);
        return b;
    };

    // Indices count from 0, so input 2 in the texts is index 1. When a flip goes over the maximum,
    // another channel gives way, not the flipped one: { 0, 1 } plus 2 drops 0, and { 1, 2 } plus 0
    // drops 2.
    struct Case { const char* what; juce::BigInteger before; int index, minimum, maximum; juce::BigInteger expected; };
    const Case cases[] = {
        { "one input allowed: ticking input 2 moves the selection", bits ({ 0 }), 1, 0, 1, bits ({ 1 }) },
        { "several inputs allowed: both stay", bits ({ 0 }), 1, 0, 2, bits ({ 0, 1 }) },
        { "the only active input can be cleared (minimum 0)", bits ({ 0 }), 0, 0, 1, bits ({}) },
        { "a minimum of 1 keeps the last channel", bits ({ 0 }), 0, 1, 2, bits ({ 0 }) },
        { "two outputs allowed: a third clears the lowest below it", bits ({ 0, 1 }), 2, 0, 2, bits ({ 1, 2 }) },
        { "two outputs allowed: a lower one clears the highest", bits ({ 1, 2 }), 0, 0, 2, bits ({ 0, 1 }) },
        { "nothing set and nothing allowed still sets the flipped bit", bits ({}), 3, 0, 0, bits ({ 3 }) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (flipChannelWithLimits (c.before, c.index, c.minimum, c.maximum), c.expected) << c.what;
}

TEST (DeviceSelectorRules, StereoPairNames)
{
    // The second name loses the beginning it shares with the first, so only its number is left;
    // names with nothing in common are both kept whole.
    EXPECT_EQ (getNameForChannelPair ("Input 1", "Input 2"), "Input 1 + 2");
    EXPECT_EQ (getNameForChannelPair ("Left", "Right"), "Left + Right");
    EXPECT_EQ (getNameForChannelPair ("system capture 1", "system capture 2"), "system capture 1 + 2");
}

namespace
{
/** A device type with no devices at all, as on a machine without a sound card. */
struct EmptyDeviceType : juce::AudioIODeviceType
{
    EmptyDeviceType() : juce::AudioIODeviceType ("Empty") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return {}; }
    int getDefaultDeviceIndex (bool) const override { return -1; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
};

struct EmptyDeviceManager : juce::AudioDeviceManager
{
    // The array owns the type and deletes it. The base class is not called, so the machine's real
    // devices can't change the result.
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override { types.add (new EmptyDeviceType()); }
};
} // namespace

TEST (KXDeviceSelector, WithoutASoundCardShowsNoneAndStaysUsable)
{
    EmptyDeviceManager manager;
    manager.initialise (2, 2, nullptr, true);

    // Declared after the manager, so it is destroyed before it.
    KXAudioDeviceSelectorComponent selector (manager, 0, 2, 0, 2, false, false, false, false);
    selector.setRowMetrics ({ 30.0f, 20.0f, 180.0f, 200.0f, 10.0f, 18.0f });
    selector.setBoundsFloat (0.0f, 0.5f, 640.0f, 400.0f);

    EXPECT_EQ (selector.getDeviceTypeBox(), nullptr); // one type: no type row
    auto* panel = selector.getSettingsPanel();
    // An assertion rather than an expectation, because the lines below dereference the pointer.
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (panel->getOutputDeviceBox(), nullptr);
    ASSERT_NE (panel->getInputDeviceBox(), nullptr);
    // The no-device item has an id of its own, -1; a combo box with nothing selected would return
    // 0.
    EXPECT_EQ (panel->getOutputDeviceBox()->getSelectedId(), -1);
    EXPECT_EQ (panel->getOutputDeviceBox()->getText(), "<< none >>");
    EXPECT_EQ (panel->getInputDeviceBox()->getText(), "<< none >>");
    // With no device open there are no rates, buffer sizes or channels to offer, so these controls
    // are not created at all.
    EXPECT_EQ (panel->getSampleRateBox(), nullptr);
    EXPECT_EQ (panel->getBufferSizeBox(), nullptr);
    EXPECT_EQ (panel->getInputChannelList(), nullptr);

    // Rows follow the metrics: input device at the top, output one row and a gap below.
    EXPECT_EQ (panel->getInputDeviceBox()->getX(), 200);
    EXPECT_EQ (panel->getOutputDeviceBox()->getY() - panel->getInputDeviceBox()->getY(), 30 + 18);

    // Choosing the no-device item again is harmless, and the timer's refresh keeps the panel.
    panel->getOutputDeviceBox()->setSelectedId (-1, juce::sendNotificationSync);
    // Called directly, so the test needn't wait for the timer. The same pointer afterwards shows
    // that the panel was not built anew.
    selector.timerCallback();
    EXPECT_EQ (selector.getSettingsPanel(), panel);

    // Paints the selector and its children without a window. Empty bounds would give an invalid
    // image, so this relies on the size set above.
    auto snapshot = selector.createComponentSnapshot (selector.getLocalBounds());
    EXPECT_TRUE (snapshot.isValid());
}
