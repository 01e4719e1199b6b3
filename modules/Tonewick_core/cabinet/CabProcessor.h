#pragma once

#include "KX_core/convolution/ConvolutionEngine.h"
#include "KX_core/convolution/ImpulseResponseNormaliser.h"
#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"
#include "Tonewick_core/cabinet/CabConfig.h"
#include "audio_file_data/AudioFileData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>

/**
    The loudspeaker cabinet: convolves each channel with one impulse response, or passes the
    signal dry when no cabinet is chosen (the module's own bypass, cross-faded).

    Cabinet indices: 0, 3 and 4 are the configuration's first, second and third compiled-in
    responses, 1 is no cabinet and 2 the user's response. The responses are read, trimmed,
    normalised and converted off the audio thread; choosing a cabinet on the audio thread only
    hands a ready copy to the convolution engines.

    A user's file goes in through ImpulseResponseFileReader, normaliseInpulseResponse and
    setCustomImpulseResponse (message thread), then a choice of index 2.
*/
class CabProcessor : public KorvaneProcessorModuleBase,
                     private juce::Timer
{
public:
    using ResponsePtr = kx::ConvolutionEngine::ResponsePtr;

    enum CabinetIndex
    {
        firstCabinet = 0,
        noCabinet = 1,
        customCabinet = 2,
        secondCabinet = 3,
        thirdCabinet = 4
    };

    static const juce::Identifier convolutionOutId;
    static constexpr float defaultTrimDB = 5.0f;

    explicit CabProcessor (const CabConfig& config);
    ~CabProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    //==============================================================================
    /** Optionally trims (unless skipTrim) and normalises response with the module's own
        normaliser (modifying it in place), then converts it; empty when a sample is NaN or
        infinite. Off the audio thread. */
    audio_file_data::AudioFileData normaliseInpulseResponse (juce::AudioBuffer<float>& response, double sampleRate,
                                                             bool trimAndNormalise, bool skipTrim);

    /** Stores the user's response (already through normaliseInpulseResponse). A response with no
        frames, no sample rate or a sample that is not a finite number is refused and the previous
        one kept. Off the audio thread; select
        index 2 afterwards for it to be heard. */
    juce::Result setCustomImpulseResponse (audio_file_data::AudioFileData response);

    /** Chooses a cabinet. Returns false, changing nothing, for an unknown index or a cabinet
        without a response, so the previous choice keeps playing; such a refusal is only counted
        (getRefusedSelectionCount), since it may happen on the audio thread.
        Without loadImmediately it is lock-free and allocation-free, safe on any thread: the
        engines take the response at their next block. loadImmediately hands it over at once and
        is only for when processing is stopped (preparation). */
    bool setSelectedImpulseResponse (int index, bool loadImmediately);

    /** Output trim in dB, stored as "convolutionOut"; -100 dB and below is silence. Message thread. */
    void setTrimDB (float dB);

    //==============================================================================
    int getSelectedIndex() const noexcept { return selectedIndex.load(); }
    /** True for the no-cabinet index and for a cabinet that has a response to play. */
    bool acceptsIndex (int index) const noexcept { return index == noCabinet || hasImpulseResponse (index); }
    int getRefusedSelectionCount() const noexcept { return refusedSelections.load (std::memory_order_relaxed); }
    float getTrimGain() const noexcept { return trimGain.load(); }
    float getSampleRateCompensation() const noexcept { return sampleRateCompensation.load(); }
    bool hasImpulseResponse (int index) const noexcept;
    ResponsePtr getEmbeddedImpulseResponse (int embeddedSlot) const;
    ResponsePtr getCustomImpulseResponse() const { return customImpulseResponse; }
    const kx::ConvolutionEngine& getEngine (int channel) const noexcept { return channel == 0 ? engineLeft : engineRight; }

    bool normalisesEmbeddedIRsManually() const noexcept { return normaliseEmbeddedIRsManually; }
    bool normalisesCustomIRManually() const noexcept { return normaliseCustomIRManually; }

    /** Output factor of the host rate: 1 / sqrt (rate / 96 kHz), or 1 for a response that the
        module normalised itself (it carries the factor of its own rate already). */
    static float compensationFor (int index, double hostSampleRate, bool embeddedManual, bool customManual) noexcept;

private:
    static constexpr int customSlot = CabConfig::maxImpulseResponses;
    static constexpr int numSlots = customSlot + 1;

    /** Engine slot of a cabinet index; -1 for no cabinet and unknown indices. */
    static int slotForIndex (int index) noexcept;

    bool initializeImpulseResponse (int embeddedSlot, const char* data, int size, double sampleRate,
                                    bool trimAndNormalise, bool skipTrim);
    void setBypass (bool shouldBeBypassed);
    void updateCompensation() noexcept;
    void convolve (juce::AudioBuffer<float>& buffer) noexcept;
    void timerCallback() override;

    // Responses first: the engines and their loader threads go before what they were given.
    std::array<ResponsePtr, CabConfig::maxImpulseResponses> embeddedImpulseResponses;
    ResponsePtr customImpulseResponse;

    kx::ConvolutionEngine engineLeft { numSlots }, engineRight { numSlots };
    kx::ImpulseResponseNormaliser normaliser;

    std::atomic<float> trimGain { 1.0f };
    std::atomic<float> sampleRateCompensation { 1.0f };
    const bool normaliseEmbeddedIRsManually, normaliseCustomIRManually;
    std::atomic<int> selectedIndex { firstCabinet };
    std::atomic<int> refusedSelections { 0 };
    std::atomic<double> currentSampleRate { 44100.0 };

    ProcessFunction convolveFunction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabProcessor)
};
