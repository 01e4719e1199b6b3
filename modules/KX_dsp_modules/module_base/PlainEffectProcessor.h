#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kx
{
/**
    Common ground of the effect modules that keep no settings of their own (clipper, overdrive
    pedal, compressor, vibrato halves, the reverbs): their settings live in a state block owned
    by the product processor.

    Stereo "Input" and "Output" buses enabled by default (a module may pass its own, as the
    overdrive pedal passes JUCE's disabled ones); a layout is accepted only when input and output
    carry the same mono or stereo channel set. No editor, no MIDI, no tail, one unnamed program
    and empty state calls. Unlike KorvaneProcessorModuleBase there is no bypass switch and no
    module value tree.
*/
class PlainEffectProcessor : public juce::AudioProcessor
{
public:
    PlainEffectProcessor();
    explicit PlainEffectProcessor (const BusesProperties& buses);
    ~PlainEffectProcessor() override;

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlainEffectProcessor)
};
} // namespace kx
