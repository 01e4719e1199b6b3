#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace kx
{
enum class FilterType
{
    highPass = 0,
    firstOrderHighPass = 1,
    lowShelf = 2,
    highShelf = 3,
    peak = 4,
    bypass = 5
};

namespace detail
{
    using EqBand = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    template <size_t, typename T>
    using Repeat = T;

    template <typename Band, size_t... indices>
    auto makeEqChain (std::index_sequence<indices...>) -> juce::dsp::ProcessorChain<Repeat<indices, Band>...>;
} // namespace detail

/**
    IIR bands in series; one coefficient set per band shared by every channel.

    The owner stores the sample rate and prepares, processes and resets `chain` itself; this
    class designs the bands. A new design takes effect from the next sample and keeps the
    filter states, so a band can be re-voiced without a click from a state reset.
*/
template <size_t numBands>
class MultibandEQ
{
public:
    static constexpr float maxGainDb = 24.0f;

    MultibandEQ()
    {
        forEachBand ([] (auto& band) { band.state = makeIdentity(); });
    }

    /** Prepares every band's duplicator and stores the sample rate. Off the audio thread. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate.store (spec.sampleRate);
        chain.prepare (spec);
    }

    /** Designs band `index` (allocates: off the audio thread). Gain is limited to +/-24 dB;
        frequency and Q reach the design as given. Unknown types leave the band as it was. */
    template <size_t index>
    void setFilterState (FilterType type, float frequency, float q, float gainDb)
    {
        static_assert (index < numBands, "band index out of range");

        auto coefficients = makeCoefficients (type, frequency, q, gainDb, sampleRate.load());
        if (coefficients == nullptr)
            return;

        *chain.template get<index>().state = *coefficients;
    }

    /** Runs every band in order, in place. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept { chain.process (context); }
    void reset() noexcept { chain.reset(); }

    template <size_t index>
    const juce::dsp::IIR::Coefficients<float>& getBandCoefficients() const noexcept { return *chain.template get<index>().state; }

    static juce::dsp::IIR::Coefficients<float>::Ptr makeCoefficients (FilterType type, float frequency, float q,
                                                                      float gainDb, double rate)
    {
        using C = juce::dsp::IIR::Coefficients<float>;
        const auto gain = juce::Decibels::decibelsToGain (juce::jlimit (-maxGainDb, maxGainDb, gainDb), -1000.0f);

        switch (type)
        {
            case FilterType::highPass:           return C::makeHighPass (rate, frequency, q);
            case FilterType::firstOrderHighPass: return C::makeFirstOrderHighPass (rate, frequency);
            case FilterType::lowShelf:           return C::makeLowShelf (rate, frequency, q, gain);
            case FilterType::highShelf:          return C::makeHighShelf (rate, frequency, q, gain);
            case FilterType::peak:               return C::makePeakFilter (rate, frequency, q, gain);
            case FilterType::bypass:             return makeIdentity();
            default:                             return nullptr;
        }
    }

    std::atomic<double> sampleRate { 44100.0 };
    decltype (detail::makeEqChain<detail::EqBand> (std::make_index_sequence<numBands>())) chain;

private:
    static juce::dsp::IIR::Coefficients<float>::Ptr makeIdentity()
    {
        return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    }

    template <typename Fn>
    void forEachBand (Fn&& fn)
    {
        forEachBandImpl (std::forward<Fn> (fn), std::make_index_sequence<numBands>());
    }

    template <typename Fn, size_t... indices>
    void forEachBandImpl (Fn&& fn, std::index_sequence<indices...>)
    {
        (fn (chain.template get<indices>()), ...);
    }
};
} // namespace kx
