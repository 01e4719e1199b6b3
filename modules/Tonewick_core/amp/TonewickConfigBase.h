#pragma once

#include "KX_dsp_modules/models/ModelsManager.h"
#include "Tonewick_core/amp/AmpModelState.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

/** One neural model of an edition: its identifier, its compiled-in model file and the calls
    that register it, for its model type, with a models manager. */
struct ModelRegistration
{
    juce::Identifier identifier;
    const void* data = nullptr;
    int size = 0;
    std::function<void (KorvaneDigital::ModelsManager&, const juce::Identifier&)> registerFactory;
    std::function<juce::Result (KorvaneDigital::ModelsManager&, const juce::Identifier&, const void*, int)> registerJson;

    template <typename Model>
    static ModelRegistration create (const juce::Identifier& id, const void* data, int size)
    {
        ModelRegistration registration;
        registration.identifier = id;
        registration.data = data;
        registration.size = size;
        registration.registerFactory = [] (KorvaneDigital::ModelsManager& manager, const juce::Identifier& modelId) {
            manager.registerFactoryForType<Model> (modelId);
        };
        registration.registerJson = [] (KorvaneDigital::ModelsManager& manager, const juce::Identifier& modelId,
                                        const void* modelData, int modelSize) {
            return manager.registerJsonForType<Model> (modelId, modelData, modelSize);
        };
        return registration;
    }
};

/**
    What an edition's amplifier is made of: its neural models, the gain curves and voicing of
    each, the model rate, the trims of the internal clipper and of the model path, and which
    model plays now. Owned by the amplifier module; the knob, the trims and the performance flag
    are atomics written by the processor and read on the audio thread.
*/
class TonewickConfigBase
{
public:
    using ModelContainer = KorvaneDigital::ModelsManager::ModelContainer;
    using ModelStates = std::unordered_map<ModelContainer*, std::unique_ptr<AmpModelState>>;

    virtual ~TonewickConfigBase() = default;

    /** When true the amplifier skips its internal clipper stage. */
    virtual bool getBypassInternalClipper() const { return false; }
    /** When true the amplifier inverts the polarity of the model path's output. */
    virtual bool getInvertAmpPolarity() const { return false; }
    /** The model that should play now. */
    virtual juce::Identifier getCurrentModelId() const = 0;

    /** Appends a model of type Model; returns this configuration for chained calls. */
    template <typename Model>
    TonewickConfigBase& addModel (const juce::Identifier& id, const void* data, int size)
    {
        registrations.push_back (ModelRegistration::create<Model> (id, data, size));
        return *this;
    }

    /** One state per entry of modelParams, keyed by its model's container (null for a model
        that has none); an existing key keeps its state. */
    void setupModelStates (KorvaneDigital::ModelsManager& manager, ModelStates& states) const;

    double modelSampleRate = 96000.0;
    std::atomic<bool> usePerformanceModel { false };
    std::atomic<float> knobValue { 0.0f };
    std::atomic<float> clipperInDb { 0.0f };
    std::atomic<float> clipperOutDb { 0.0f };
    std::atomic<float> ampDspOutDb { 0.0f };
    std::vector<ModelRegistration> registrations;
    std::map<juce::Identifier, AmpModelState::Params, KorvaneDigital::IdentifierTextLess> modelParams;
};
