#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace dsputils
{
/**
    A cascade of first- and second-order filter sections on one channel (transposed direct form
    II, a0 = 1), with the sections side by side in the lanes of four-lane vectors, each a sample
    behind the one before it: a block of n samples takes n + lanes - 1 vector steps instead of
    n steps per section, and the steps of a section no longer wait on the section before.

    Every section does the same operations in the same order as JUCE's IIR::Filter of order 1
    or 2, and the states are flushed at the end of each block as that filter flushes them, so
    the output is the same, bit for bit, as running such filters one after another over each
    block. Lanes left over hold pass-through sections.

    setSections() allocates; process() and reset() allocate nothing.
*/
class SectionCascade
{
public:
    /** One section: b0, b1, b2, a1, a2 (a first-order section has b2 = a2 = 0). */
    using Section = std::array<float, 5>;

    void setSections (const std::vector<Section>& sections)
    {
        numSections = (int) sections.size();
        const auto numVectors = std::max (1, (numSections + lanes - 1) / lanes);
        coefficients.assign ((size_t) numVectors, {});
        states.assign ((size_t) numVectors, {});

        for (int v = 0; v < numVectors; ++v)
            for (int lane = 0; lane < lanes; ++lane)
            {
                const auto index = v * lanes + lane;
                const Section section = index < numSections ? sections[(size_t) index] : Section { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
                for (int c = 0; c < 5; ++c)
                    coefficients[(size_t) v][(size_t) c][(size_t) lane] = section[(size_t) c];
            }

        reset();
    }

    int getNumSections() const noexcept { return numSections; }

    void reset() noexcept
    {
        for (auto& state : states)
            state = {};
    }

    /** Filters numSamples in place. */
    void process (float* samples, int numSamples) noexcept
    {
        if (numSections == 0 || numSamples <= 0)
            return;

#if defined(__SSE2__)
        const auto numVectors = (int) coefficients.size();
        if (numVectors == 1)
            processVectors<1> (samples, numSamples);
        else if (numVectors == 2)
            processVectors<2> (samples, numSamples);
        else
            processSectionBySection (samples, numSamples);
#else
        processSectionBySection (samples, numSamples);
#endif
    }

private:
    static constexpr int lanes = 4;

    // Per vector of sections: b0, b1, b2, a1, a2 by lane; the two states by lane.
    using Lanes = std::array<float, lanes>;
    std::vector<std::array<Lanes, 5>> coefficients;
    struct State
    {
        Lanes first {}, second {};
    };
    std::vector<State> states;
    int numSections = 0;

    static void flushTiny (float& value) noexcept
    {
        // What JUCE's filters do to their states at the end of a block.
        if (! (value < -1.0e-8f || value > 1.0e-8f))
            value = 0.0f;
    }

    void flushStates() noexcept
    {
        for (auto& state : states)
            for (int lane = 0; lane < lanes; ++lane)
            {
                flushTiny (state.first[(size_t) lane]);
                flushTiny (state.second[(size_t) lane]);
            }
    }

    void processSectionBySection (float* samples, int numSamples) noexcept
    {
        for (int index = 0; index < numSections; ++index)
        {
            const auto v = (size_t) (index / lanes), lane = (size_t) (index % lanes);
            const auto& c = coefficients[v];
            auto& s1 = states[v].first[lane];
            auto& s2 = states[v].second[lane];
            for (int i = 0; i < numSamples; ++i)
            {
                const auto input = samples[i];
                const auto output = (input * c[0][lane]) + s1;
                samples[i] = output;
                s1 = (input * c[1][lane]) - (output * c[3][lane]) + s2;
                s2 = (input * c[2][lane]) - (output * c[4][lane]);
            }
        }
        flushStates();
    }

#if defined(__SSE2__)
    template <int NumVectors>
    void processVectors (float* samples, int numSamples) noexcept
    {
        constexpr int totalLanes = NumVectors * lanes;

        __m128 b0[NumVectors], b1[NumVectors], b2[NumVectors], a1[NumVectors], a2[NumVectors];
        __m128 s1[NumVectors], s2[NumVectors], previous[NumVectors];
        for (int v = 0; v < NumVectors; ++v)
        {
            const auto& c = coefficients[(size_t) v];
            b0[v] = _mm_loadu_ps (c[0].data());
            b1[v] = _mm_loadu_ps (c[1].data());
            b2[v] = _mm_loadu_ps (c[2].data());
            a1[v] = _mm_loadu_ps (c[3].data());
            a2[v] = _mm_loadu_ps (c[4].data());
            s1[v] = _mm_loadu_ps (states[(size_t) v].first.data());
            s2[v] = _mm_loadu_ps (states[(size_t) v].second.data());
            previous[v] = _mm_setzero_ps(); // each lane's output of the step before: the next lane's input
        }

        // Step t: lane l filters sample t - l. At the block's two ends some lanes have no
        // sample of this block: they keep their states (masked steps).
        const auto steps = numSamples + totalLanes - 1;
        for (int t = 0; t < steps; ++t)
        {
            const bool masked = t < totalLanes - 1 || t >= numSamples;
            const auto newSample = t < numSamples ? samples[t] : 0.0f;

            __m128 inputs[NumVectors];
            for (int v = 0; v < NumVectors; ++v)
            {
                // Shift the previous outputs up a lane; lane 0 takes the sample or the last
                // lane of the vector before.
                const auto carried = v == 0 ? _mm_set_ss (newSample)
                                            : _mm_shuffle_ps (previous[v - 1], previous[v - 1], _MM_SHUFFLE (3, 3, 3, 3));
                const auto shifted = _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (previous[v]), 4));
                inputs[v] = _mm_move_ss (shifted, carried);
            }

            for (int v = 0; v < NumVectors; ++v)
            {
                const auto input = inputs[v];
                const auto output = _mm_add_ps (_mm_mul_ps (input, b0[v]), s1[v]);
                const auto next1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (input, b1[v]), _mm_mul_ps (output, a1[v])), s2[v]);
                const auto next2 = _mm_sub_ps (_mm_mul_ps (input, b2[v]), _mm_mul_ps (output, a2[v]));

                if (masked)
                {
                    const auto active = activeLanes (t, v, numSamples);
                    s1[v] = _mm_or_ps (_mm_and_ps (active, next1), _mm_andnot_ps (active, s1[v]));
                    s2[v] = _mm_or_ps (_mm_and_ps (active, next2), _mm_andnot_ps (active, s2[v]));
                    previous[v] = _mm_or_ps (_mm_and_ps (active, output), _mm_andnot_ps (active, previous[v]));
                }
                else
                {
                    s1[v] = next1;
                    s2[v] = next2;
                    previous[v] = output;
                }
            }

            if (const auto sample = t - (totalLanes - 1); sample >= 0)
                samples[sample] = _mm_cvtss_f32 (_mm_shuffle_ps (previous[NumVectors - 1], previous[NumVectors - 1], _MM_SHUFFLE (3, 3, 3, 3)));
        }

        for (int v = 0; v < NumVectors; ++v)
        {
            _mm_storeu_ps (states[(size_t) v].first.data(), s1[v]);
            _mm_storeu_ps (states[(size_t) v].second.data(), s2[v]);
        }
        flushStates();
    }

    /** All ones in the lanes of vector v that have a sample of this block at step t. */
    static __m128 activeLanes (int t, int v, int numSamples) noexcept
    {
        alignas (16) std::array<int, lanes> mask {};
        for (int lane = 0; lane < lanes; ++lane)
        {
            const auto sample = t - (v * lanes + lane);
            mask[(size_t) lane] = sample >= 0 && sample < numSamples ? -1 : 0;
        }
        return _mm_castsi128_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (mask.data())));
    }
#endif
};
} // namespace dsputils
