#pragma once

#include "KX_dsp_modules/models/CrossfadingEngineManager.h"
#include "KX_dsp_modules/models/ModelOutputHighPass.h"
#include "neural_net/NeuralNet.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <variant>
#include <vector>

namespace KorvaneDigital
{
/** A level in dB relative to full scale. */
struct DecibelsFullScale
{
    float value = 0.0f;
};

namespace ModelHelpers
{
    /** Finds the weights of a parsed model file: the object itself when it holds any of
        "weight_ih_l0", "weight_hh_l0", "rec.weight_ih_l0" or "lin.weight", else its
        "state_dict" member. */
    juce::Result extractStateDict (const nlohmann::json& model, nlohmann::json& stateDict);

    /** Reads "model_data"."input_size" and checks it against the model type's input count. */
    juce::Result checkInputSize (const nlohmann::json& model, int expectedInputs);

    /** The quiet noise burst that warms the models up: `burstSamples` samples of uniform noise
        at `level` (full level for the first half, then a linear fade towards zero) followed by
        `silenceSamples` zeros. The noise is the minimal-standard generator (48271, 2^31 - 1). */
    std::vector<float> makeNoiseBurst (int burstSamples, int silenceSamples, int numNoiseValues,
                                       DecibelsFullScale level, std::uint32_t seed);
}

/**
    Holds the amplifier's neural models by identifier: for each a parsed state dict, one model
    instance per channel and a 1 Hz output high-pass, with a cross-fading engine manager that
    decides which model plays.

    Registration (registerFactoryForType, then registerJsonForType) runs at construction of the
    owner; prepare() rebuilds every model's instances from its state dict and warms them up with
    a quiet noise burst, so the first block does not start from a cold recurrent state. Nothing
    of this runs on the audio thread; there only the engine manager and the containers'
    process calls are used.
*/
template <typename... ModelTypes>
class ModelsManagerT
{
public:
    template <typename Model>
    using InstanceList = std::vector<std::unique_ptr<Model>>;

    using ModelVariant = std::variant<InstanceList<ModelTypes>...>;

    /** One registered model: its instances, output filter and weights. */
    struct ModelContainer
    {
        ModelVariant models;
        ModelOutputHighPass outputFilter;
        double sampleRate = 0.0;
        juce::Identifier identifier;
        std::unique_ptr<nlohmann::json> stateDict;

        /** The number of channel instances built by the last initialisation (0 when the weights
            could not be loaded). */
        int getNumInstances() const noexcept
        {
            return std::visit ([] (const auto& list) { return (int) list.size(); }, models);
        }

        /** Runs channel `channel`'s instance over `samples` in place, one step per sample;
            two-input models take `conditioning[i]` as their second input. */
        void processModel (int channel, float* samples, const float* conditioning, int numSamples) noexcept
        {
            std::visit ([&] (auto& list) {
                if (channel < 0 || channel >= (int) list.size() || list[(size_t) channel] == nullptr)
                    return;
                runInstance (*list[(size_t) channel], samples, conditioning, numSamples);
            }, models);
        }

        /** Runs the output high-pass of channel 0 or 1 in place. */
        void processOutputFilter (int channel, float* samples, int numSamples) noexcept
        {
            if (channel >= 0 && channel < 2)
                outputFilter.process (channel, samples, numSamples);
        }

        /** Clears every instance's recurrent state and the output filter. Allocates nothing. */
        void resetStates() noexcept
        {
            std::visit ([] (auto& list) {
                for (auto& model : list)
                    if (model != nullptr)
                        model->reset();
            }, models);
            outputFilter.reset();
        }

        /** Gives channel `to` the recurrent and output-filter state of channel `from`: both
            then play the same from here on. Allocates nothing. */
        void copyChannelState (int from, int to) noexcept
        {
            std::visit ([&] (auto& list) {
                const auto valid = [&list] (int ch) { return ch >= 0 && ch < (int) list.size() && list[(size_t) ch] != nullptr; };
                if (from != to && valid (from) && valid (to))
                    list[(size_t) to]->copyStateFrom (*list[(size_t) from]);
            }, models);
            outputFilter.copyChannelState (from, to);
        }

        template <typename Model>
        static void runInstance (Model& model, float* samples, const float* conditioning, int numSamples) noexcept
        {
            if constexpr (Model::inSize == 1)
            {
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = model.forward (samples + i);
            }
            else
            {
                static_assert (Model::inSize == 2, "amplifier models take the audio and at most one control");
                float input[2];
                for (int i = 0; i < numSamples; ++i)
                {
                    input[0] = samples[i];
                    input[1] = conditioning[i];
                    samples[i] = model.forward (input);
                }
            }
        }
    };

    using EngineManager = CrossfadingEngineManager<ModelContainer>;

    /** Stores under `id` a factory of empty instance lists of `Model`. */
    template <typename Model>
    void registerFactoryForType (const juce::Identifier& id)
    {
        factories[id] = [] { return ModelVariant (std::in_place_type<InstanceList<Model>>); };
    }

    /** Parses a model file's text and registers it. Never throws. */
    template <typename Model>
    juce::Result registerJsonForType (const juce::Identifier& id, const void* data, int size)
    {
        const auto parseFailure = [&id] (const juce::String& what) {
            return juce::Result::fail ("Failed to parse JSON binary data for " + id.toString() + ": " + what);
        };

        if (data == nullptr || size <= 0)
            return parseFailure ("no data");

        try
        {
            const auto* text = static_cast<const char*> (data);
            const auto parsed = nlohmann::json::parse (text, text + size, nullptr, true, false);
            return registerJsonForType<Model> (id, parsed);
        }
        catch (const std::exception& e)
        {
            return parseFailure (e.what());
        }
    }

    /** Checks a parsed model file against `Model` and stores its weights; a failure leaves the
        manager unchanged. */
    template <typename Model>
    juce::Result registerJsonForType (const juce::Identifier& id, const nlohmann::json& parsed)
    {
        auto result = ModelHelpers::checkInputSize (parsed, Model::inSize);
        auto stateDict = std::make_unique<nlohmann::json>();

        if (result.wasOk())
            result = ModelHelpers::extractStateDict (parsed, *stateDict);

        if (result.failed())
            return juce::Result::fail ("While registering RTNeural model " + id.toString() + ": " + result.getErrorMessage());

        auto& container = engineManager.engines[id];
        container.identifier = id;
        container.stateDict = std::move (stateDict);
        return juce::Result::ok();
    }

    /** Rebuilds every model for `spec` and, when asked, warms each one up. Reports the first
        model that could not be built; the others are built all the same. */
    juce::Result prepare (const juce::dsp::ProcessSpec& spec, bool warmUp)
    {
        sampleRate = spec.sampleRate;
        maxBlockSize = (int) spec.maximumBlockSize;
        engineManager.prepare (spec);

        auto result = juce::Result::ok();
        for (auto& [id, container] : engineManager.engines)
        {
            const auto built = initialize (container, (int) spec.numChannels, sampleRate);
            if (built.failed() && result.wasOk())
                result = built;
        }

        if (warmUp)
            for (auto& [id, container] : engineManager.engines)
                this->warmUp (container, 0.3f, 0.05f, DecibelsFullScale { -60.0f });

        return result;
    }

    /** Fresh instances from the container's weights, filter coefficients for the rate. When the
        weights cannot be loaded the container keeps no instances, so nothing runs it. */
    juce::Result initialize (ModelContainer& container, int numChannels, double newSampleRate)
    {
        auto factory = factories.find (container.identifier);
        auto result = juce::Result::fail ("No model type is registered for " + container.identifier.toString());

        if (factory != factories.end() && container.stateDict != nullptr)
        {
            auto fresh = factory->second();
            result = setupChannels (fresh, numChannels, *container.stateDict);
            if (result.failed())
                fresh = factory->second();
            container.models = std::move (fresh);
        }

        if (result.failed())
            result = juce::Result::fail ("While building model " + container.identifier.toString() + ": " + result.getErrorMessage());

        container.sampleRate = newSampleRate;
        container.outputFilter.prepare (newSampleRate);
        return result;
    }

    /** One loaded instance per channel, channel 0 first. */
    juce::Result setupChannels (ModelVariant& variant, int numChannels, const nlohmann::json& stateDict)
    {
        return std::visit ([&] (auto& list) {
            using Model = typename std::decay_t<decltype (list)>::value_type::element_type;
            list.resize ((size_t) juce::jmax (0, numChannels));
            for (auto& slot : list)
            {
                auto instance = std::make_unique<Model>();
                const auto loaded = neural::loadRecurrentModel (stateDict, *instance);
                if (loaded.failed())
                    return loaded;
                instance->reset();
                slot = std::move (instance);
            }
            return juce::Result::ok();
        }, variant);
    }

    /** The warm-up signal at the prepared rate: a noise burst of burstLength seconds at `level`
        whose second half fades out, then silenceLength seconds of silence. */
    std::vector<float> generateNoiseBurst (float burstLength, float silenceLength, DecibelsFullScale level) const
    {
        const auto burstSamples = (int) ((double) burstLength * sampleRate);
        const auto silenceSamples = (int) ((double) silenceLength * sampleRate);
        const auto numNoiseValues = (int) std::lround ((float) sampleRate * burstLength);
        return ModelHelpers::makeNoiseBurst (burstSamples, silenceSamples, numNoiseValues, level, nextWarmUpSeed());
    }

    /** Runs channel 0's instance and output filter over a noise burst, so the recurrent and
        filter states start warm, and gives every other channel the same state: channels fed
        the same signal then play the same, which lets an owner run one and copy it. */
    void warmUp (ModelContainer& container, float burstLength, float silenceLength, DecibelsFullScale level)
    {
        if (container.getNumInstances() == 0)
            return;

        auto burst = generateNoiseBurst (burstLength, silenceLength, level);
        const auto length = (int) burst.size();
        const auto blockSize = juce::jmax (1, maxBlockSize);
        std::vector<float> conditioning ((size_t) blockSize, warmUpGainParam.load());

        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, length - start);
            container.processModel (0, burst.data() + start, conditioning.data(), n);
            container.processOutputFilter (0, burst.data() + start, n);
        }

        for (int channel = 1; channel < container.getNumInstances(); ++channel)
            container.copyChannelState (0, channel);
    }

    /** Makes every later warm-up start its noise from `seed` (for reproducible tests); without
        it each burst is seeded from the system's random device. */
    void setWarmUpSeed (std::optional<std::uint32_t> seed) noexcept { fixedWarmUpSeed = seed; }

    EngineManager& getEngineManager() noexcept { return engineManager; }
    ModelContainer* findEngine (const juce::Identifier& id) noexcept { return engineManager.findEngine (id); }

    std::atomic<float> warmUpGainParam { 0.0f };
    double sampleRate = 0.0;
    int maxBlockSize = 0;

private:
    std::uint32_t nextWarmUpSeed() const;

    std::map<juce::Identifier, std::function<ModelVariant()>, IdentifierTextLess> factories;
    EngineManager engineManager;
    std::optional<std::uint32_t> fixedWarmUpSeed;
};

template <typename... ModelTypes>
std::uint32_t ModelsManagerT<ModelTypes...>::nextWarmUpSeed() const
{
    if (fixedWarmUpSeed.has_value())
        return *fixedWarmUpSeed;

    std::random_device device ("/dev/urandom");
    return (std::uint32_t) device();
}

/** The amplifier's model types, in the order of their index in ModelVariant. */
namespace AmpModels
{
    template <int inputs, int units>
    using Lstm = neural::ModelT<float, inputs, 1, neural::LSTMLayerT<float, inputs, units>, neural::DenseT<float, units, 1>>;

    using Lstm48Audio = Lstm<1, 48>;
    using Lstm48 = Lstm<2, 48>;
    using Lstm40 = Lstm<2, 40>;
    using Lstm32 = Lstm<2, 32>;
}

using ModelsManager = ModelsManagerT<AmpModels::Lstm48Audio, AmpModels::Lstm48, AmpModels::Lstm40, AmpModels::Lstm32>;
} // namespace KorvaneDigital
