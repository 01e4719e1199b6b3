#pragma once

#include "fast_math/FastTanh.h"
#include "neural_net/layers/CacheLineAllocator.h"
#include "neural_net/layers/Denormals.h"
#include "neural_net/cpu/KernelSelection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

namespace neural
{
/** How an LSTM layer adapts to a sample rate above its training rate. */
enum class SampleRateCorrection
{
    none,        // the ordinary LSTM: the state of the previous step is fed back
    integerDelay // the state fed back is the one from D steps earlier (D set by prepare())
};

/** One LSTM layer of `Units` cells over `InSize` inputs, evaluated one time step at a time.

    Maths as PyTorch's nn.LSTM (gate order input, forget, cell, output):
        i = sigmoid(Wi x + Ui h + bi)    f = sigmoid(Wf x + Uf h + bf)
        g = tanh(Wg x + Ug h + bg)       o = sigmoid(Wo x + Uo h + bo)
        c' = f c + i g                   h' = o tanh(c')
    where b is the sum of PyTorch's bias_ih and bias_hh. With SampleRateCorrection::integerDelay
    the (h, c) on the right-hand side are those computed D steps earlier, which stretches the
    network's memory by D when it runs at D times its training rate; D = 1 is the ordinary LSTM.

    Real-time use: forward() and reset() allocate nothing, lock nothing and throw nothing. The
    weight setters and prepare() must not run while another thread calls forward().
    Safety: state values below 1e-15 in magnitude (about -300 dB) are flushed to zero, so that
    neither the state nor its square inside tanh can become denormal as it decays in silence;
    denormal weights are stored as zero. A step that produces a non-finite state clears the state
    (its outputs are zero) instead of leaving NaN or infinity in the recurrence.

    Weights are stored gate-interleaved: for every block of eight cells and every input column,
    the eight input-gate, forget-gate, cell and output-gate weights lie next to each other, so a
    time step is a run of fused multiply-adds over contiguous memory, followed by the activations
    of whole vectors. Three kernels compute it: a portable one (SSE2 in the baseline x86-64
    build) and AVX2/FMA and AVX-512 ones compiled with function target attributes; the widest
    the processor supports is chosen at construction (setKernel() overrides it).
*/
template <typename T, int InSize, int Units, SampleRateCorrection Correction = SampleRateCorrection::none>
class LSTMLayerT
{
    static_assert (std::is_same_v<T, float>, "the layers compute in float");
    static_assert (InSize > 0 && Units > 0, "an LSTM layer needs inputs and cells");

public:
    static constexpr int inSize = InSize;
    static constexpr int outSize = Units;
    static constexpr SampleRateCorrection sampleRateCorrection = Correction;

    LSTMLayerT()
    {
        weights.fill (0.0f);
        bias.fill (0.0f);
        gathered.fill (0.0f);
        carried.fill (0.0f);
        setDelay (1);
    }

    /** Sets the recurrent delay D (at least 1) and clears the state. Allocates: call it while
        preparing, not on the audio thread. */
    void prepare (int delaySamples) requires (Correction == SampleRateCorrection::integerDelay)
    {
        setDelay (std::max (1, delaySamples));
    }

    int getDelay() const noexcept { return numSlots - 1; }

    /** Clears the recurrent state (and, with a delay, its whole history). */
    void reset() noexcept
    {
        std::fill (stateStorage.begin(), stateStorage.end(), 0.0f);
        writeSlot = 0;
        latestSlot = numSlots - 1;
        carriedValid = false;
    }

    /** Takes over another layer's recurrent state (its history and the AVX2 kernel's head
        start on the next step), so that both give the same outputs from here on when they have
        the same weights and kernel. Allocates nothing. */
    void copyStateFrom (const LSTMLayerT& other) noexcept
    {
        if (other.stateStorage.size() != stateStorage.size())
            return;
        std::copy (other.stateStorage.begin(), other.stateStorage.end(), stateStorage.begin());
        writeSlot = other.writeSlot;
        latestSlot = other.latestSlot;
        gathered = other.gathered;
        carried = other.carried;
        carriedValid = other.carriedValid;
    }

    /** One time step over InSize input values. */
    void forward (const float* input) noexcept
    {
        const int readSlot = writeSlot + 1 == numSlots ? 0 : writeSlot + 1;
        const float* previous = slot (readSlot);
        float* next = slot (writeSlot);

        bool finite;
#if FASTMATH_HAS_X86_KERNELS
        if (kernel == Kernel::avx2)
        {
            // The kernel also prepares the next step's head start, from the state that step reads.
            const int nextWriteSlot = writeSlot + 1 == numSlots ? 0 : writeSlot + 1;
            finite = stepAvx2 (input, previous, next, slot (nextWriteSlot + 1 == numSlots ? 0 : nextWriteSlot + 1));
        }
        else
#endif
        {
            std::copy (input, input + InSize, gathered.begin());
            std::copy (previous, previous + Units, gathered.begin() + InSize);
#if FASTMATH_HAS_X86_KERNELS
            finite = kernel == Kernel::avx512 ? stepAvx512 (previous + paddedUnits, next) : stepBaseline (previous + paddedUnits, next);
#else
            finite = stepBaseline (previous + paddedUnits, next);
#endif
        }

        if (! finite)
        {
            reset();
            return;
        }

        latestSlot = writeSlot;
        writeSlot = writeSlot + 1 == numSlots ? 0 : writeSlot + 1;
    }

    /** The hidden state of the latest step: `Units` values. */
    const float* getOutputs() const noexcept { return slot (latestSlot); }

    /** The cell state of the latest step: `Units` values. */
    const float* getCellState() const noexcept { return slot (latestSlot) + paddedUnits; }

    /** Input weights in PyTorch's weight_ih layout transposed: InSize rows of 4 * Units values,
        entry [j][gate * Units + cell]. Returns false, changing nothing, when the shape is wrong. */
    bool setWVals (const std::vector<std::vector<float>>& inputByGateRow)
    {
        if (! hasShape (inputByGateRow, InSize, 4 * Units))
            return false;

        for (int j = 0; j < InSize; ++j)
            setColumn (j, inputByGateRow[(size_t) j]);
        carriedValid = false;
        return true;
    }

    /** Recurrent weights in PyTorch's weight_hh layout transposed: Units rows of 4 * Units
        values, entry [k][gate * Units + cell]. Returns false, changing nothing, on a wrong shape. */
    bool setUVals (const std::vector<std::vector<float>>& hiddenByGateRow)
    {
        if (! hasShape (hiddenByGateRow, Units, 4 * Units))
            return false;

        for (int k = 0; k < Units; ++k)
            setColumn (InSize + k, hiddenByGateRow[(size_t) k]);
        carriedValid = false;
        return true;
    }

    /** The summed bias (bias_ih + bias_hh), 4 * Units values in gate order. Returns false,
        changing nothing, on a wrong size. */
    bool setBVals (const std::vector<float>& gateBias)
    {
        if (gateBias.size() != (size_t) (4 * Units))
            return false;

        for (int gate = 0; gate < 4; ++gate)
            for (int cell = 0; cell < Units; ++cell)
                bias[(size_t) (cell / 8 * 32 + gate * 8 + cell % 8)] = withoutDenormal (gateScale (gate) * gateBias[(size_t) (gate * Units + cell)]);
        carriedValid = false;
        return true;
    }

    /** Chooses the arithmetic kernel (automatic by default); all give the same results within
        rounding. A kernel the processor lacks falls back to the next narrower one. */
    void setKernel (Kernel requested) noexcept
    {
        kernel = resolveKernel (requested);
        carriedValid = false;
    }

    /** The kernel forward() runs: baseline, avx2 or avx512. */
    Kernel getKernel() const noexcept { return kernel; }

private:
    static constexpr int paddedUnits = (Units + 7) / 8 * 8;
    static constexpr int numBlocks = paddedUnits / 8;
    static constexpr int numColumns = InSize + Units;
    static constexpr int blockStride = numColumns * 32;
    static constexpr int slotSize = 2 * paddedUnits; // h, then c
    static constexpr float flushThreshold = 1.0e-15f;

    // weights[block * blockStride + column * 32 + gate * 8 + lane] weighs input column `column`
    // (x first, then h) into gate `gate` of cell block * 8 + lane. Padding cells stay zero.
    // 64-byte alignment keeps every AVX-512 load within one cache line.
    alignas (64) std::array<float, (size_t) (numBlocks * blockStride)> weights;
    alignas (64) std::array<float, (size_t) (numBlocks * 32)> bias;
    alignas (32) std::array<float, (size_t) numColumns> gathered; // x, then the fed-back h

    // The AVX2 kernel's head start on the next step: its biases plus the products of the cells
    // of the first group of blocks, computed as soon as those cells are known, so the products
    // keep the multiply units busy while the last group's activations are still in flight.
    alignas (32) std::array<float, (size_t) (numBlocks * 32)> carried;
    bool carriedValid = false;

    // numSlots slots of slotSize floats: a ring of past states. Every slot starts on a cache line.
    std::vector<float, CacheLineAllocator<float>> stateStorage;
    int numSlots = 2;
    int writeSlot = 0;
    int latestSlot = 1;
    Kernel kernel = resolveKernel (Kernel::automatic);

    float* slot (int index) noexcept { return stateStorage.data() + (size_t) index * slotSize; }
    const float* slot (int index) const noexcept { return stateStorage.data() + (size_t) index * slotSize; }

    void setDelay (int delay)
    {
        // Step t writes slot t mod (D + 1) and reads slot (t + 1) mod (D + 1), written at t - D.
        numSlots = delay + 1;
        stateStorage.assign ((size_t) (numSlots * slotSize), 0.0f);
        reset();
    }

    static bool hasShape (const std::vector<std::vector<float>>& m, int rows, int cols)
    {
        return m.size() == (size_t) rows
            && std::all_of (m.begin(), m.end(), [cols] (const auto& row) { return row.size() == (size_t) cols; });
    }

    // Weights and biases are stored in the units of an exponent of two: the sigmoid gates' times
    // -log2(e), the cell candidate's times 2 log2(e). The AVX2 kernel then takes its activations
    // straight from the sums, sigmoid(x) = 1 / (1 + 2^s) and tanh(x) = 1 - 2 / (1 + 2^s); the
    // others scale back in the multiply their tanh form needs anyway (the argument x / 2 of
    // sigmoid(x) = 0.5 + 0.5 tanh(x / 2) is s times -ln(2) / 2).
    static constexpr float log2e = 1.44269504088896341f;
    static constexpr float halfLn2 = 0.34657359027997264f;
    static constexpr float gateScale (int gate) noexcept { return gate == 2 ? 2.0f * log2e : -log2e; }

    void setColumn (int column, const std::vector<float>& gateRows)
    {
        for (int gate = 0; gate < 4; ++gate)
            for (int cell = 0; cell < Units; ++cell)
                weights[(size_t) (cell / 8 * blockStride + column * 32 + gate * 8 + cell % 8)]
                    = withoutDenormal (gateScale (gate) * gateRows[(size_t) (gate * Units + cell)]);
    }

    // Portable kernel in four-lane generic vectors: SSE2 on baseline x86-64.
    using Float4 = fastmath::Float4;

    static Float4 load4 (const float* p) noexcept { Float4 v; __builtin_memcpy (&v, p, sizeof (v)); return v; }
    static void store4 (float* p, Float4 v) noexcept { __builtin_memcpy (p, &v, sizeof (v)); }

    static Float4 flushTiny (Float4 v) noexcept
    {
        const Float4 magnitude = v < 0.0f ? -v : v;
        return magnitude < flushThreshold ? Float4 {} : v; // NaN compares false and is kept
    }

    bool stepBaseline (const float* previousCell, float* next) noexcept
    {
        Float4 cellSum {};

        for (int block = 0; block < numBlocks; ++block)
        {
            const float* w = weights.data() + block * blockStride;
            Float4 acc[8];
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                acc[k] = load4 (bias.data() + block * 32 + k * 4);

            for (int column = 0; column < numColumns; ++column)
            {
                const float v = gathered[(size_t) column];
#pragma GCC unroll 8
                for (int k = 0; k < 8; ++k)
                    acc[k] += v * load4 (w + column * 32 + k * 4);
            }

            // acc[0..1] input gate, [2..3] forget, [4..5] cell candidate, [6..7] output gate.
#pragma GCC unroll 2
            for (int half = 0; half < 2; ++half)
            {
                const Float4 i = 0.5f + 0.5f * fastmath::fastTanh (-halfLn2 * acc[half]);
                const Float4 f = 0.5f + 0.5f * fastmath::fastTanh (-halfLn2 * acc[2 + half]);
                const Float4 g = fastmath::fastTanh (halfLn2 * acc[4 + half]);
                const Float4 o = 0.5f + 0.5f * fastmath::fastTanh (-halfLn2 * acc[6 + half]);

                const int cell = block * 8 + half * 4;
                const Float4 c = f * load4 (previousCell + cell) + i * g;
                cellSum += c;
                store4 (next + paddedUnits + cell, flushTiny (c));
                store4 (next + cell, flushTiny (o * fastmath::fastTanh (c)));
            }
        }

        return std::isfinite ((cellSum[0] + cellSum[1]) + (cellSum[2] + cellSum[3]));
    }

#if FASTMATH_HAS_X86_KERNELS
    // Cell blocks are processed in groups of up to three (twelve accumulators), so that one
    // broadcast of an input feeds up to twelve FMAs and enough FMA chains stay in flight.
    static constexpr int groupSize (int firstBlock)
    {
        const int remaining = numBlocks - firstBlock;
        return remaining == 4 ? 2 : std::min (3, remaining); // 4 blocks: 2 + 2 rather than 3 + 1
    }

    static constexpr int earlyCells = std::min (Units, groupSize (0) * 8); // the first group's cells
    static constexpr int lateCells = Units - earlyCells;

    // Steps the layer and leaves in `carried` the head start of the step that will read `nextRead`.
    __attribute__ ((target ("avx2,fma"))) bool stepAvx2 (const float* input, const float* previous, float* next, const float* nextRead) noexcept
    {
        if (! carriedValid)
            carryAvx2 (previous);

        __m256 cellSum = _mm256_setzero_ps();
        stepGroupAvx2<0> (input, previous, next, nextRead, cellSum);
        carriedValid = true;

        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, cellSum);
        float sum = 0.0f;
        for (float v : lanes)
            sum += v;
        return std::isfinite (sum);
    }

    // acc[b * 4 + q] += v * (the weights of the column at w).
    template <int Blocks>
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline void accumulateColumnAvx2 (__m256* acc, const float* w, __m256 v) noexcept
    {
#pragma GCC unroll 16
        for (int b = 0; b < Blocks; ++b)
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q)
                acc[b * 4 + q] = _mm256_fmadd_ps (v, _mm256_load_ps (w + b * blockStride + q * 8), acc[b * 4 + q]);
    }

    // acc[b * 4 + q] += values[k] * (column FirstColumn + k's weights), for Count columns.
    // Loads, not multiplies, limit this loop, so four values come in one load and are spread to
    // all lanes by in-lane shuffles, which run beside the multiplies.
    template <int Blocks, int FirstColumn, int Count>
    __attribute__ ((target ("avx2,fma"), always_inline)) static inline void accumulateAvx2 (__m256* acc, const float* w, const float* values) noexcept
    {
        w += FirstColumn * 32;
        constexpr int wholeFours = Count / 4 * 4;
        for (int k = 0; k < wholeFours; k += 4)
        {
            const __m256 four = _mm256_broadcast_ps (reinterpret_cast<const __m128*> (values + k));
            accumulateColumnAvx2<Blocks> (acc, w + k * 32, _mm256_permute_ps (four, 0x00));
            accumulateColumnAvx2<Blocks> (acc, w + k * 32 + 32, _mm256_permute_ps (four, 0x55));
            accumulateColumnAvx2<Blocks> (acc, w + k * 32 + 64, _mm256_permute_ps (four, 0xaa));
            accumulateColumnAvx2<Blocks> (acc, w + k * 32 + 96, _mm256_permute_ps (four, 0xff));
        }
#pragma GCC unroll 4
        for (int k = wholeFours; k < Count; ++k)
            accumulateColumnAvx2<Blocks> (acc, w + k * 32, _mm256_broadcast_ss (values + k));
    }

    // The carried sums for a step that reads the state `h`: biases plus the early cells' products.
    __attribute__ ((target ("avx2,fma"))) void carryAvx2 (const float* h) noexcept
    {
        carryGroupAvx2<0> (h);
        carriedValid = true;
    }

    // The carried sums of the group starting at FirstBlock and, unless OnlyThisGroup, the later ones.
    template <int FirstBlock, bool OnlyThisGroup = false>
    __attribute__ ((target ("avx2,fma"), always_inline)) inline void carryGroupAvx2 (const float* h) noexcept
    {
        constexpr int blocks = groupSize (FirstBlock);
        __m256 acc[blocks * 4];
#pragma GCC unroll 16
        for (int k = 0; k < blocks * 4; ++k)
            acc[k] = _mm256_load_ps (bias.data() + FirstBlock * 32 + k * 8);

        accumulateAvx2<blocks, InSize, earlyCells> (acc, weights.data() + FirstBlock * blockStride, h);

#pragma GCC unroll 16
        for (int k = 0; k < blocks * 4; ++k)
            _mm256_store_ps (carried.data() + FirstBlock * 32 + k * 8, acc[k]);

        if constexpr (FirstBlock + blocks < numBlocks && ! OnlyThisGroup)
            carryGroupAvx2<FirstBlock + blocks> (h);
    }

    // Exponent arguments are clamped to [-40, 40]: a product of three 1 + 2^s then stays finite.
    static constexpr float exponentLimit = 40.0f;

    template <int FirstBlock>
    __attribute__ ((target ("avx2,fma"), always_inline)) inline void stepGroupAvx2 (const float* input, const float* previous, float* next,
                                                                                   const float* nextRead, __m256& cellSum) noexcept
    {
        constexpr int blocks = groupSize (FirstBlock);
        constexpr bool lastGroup = FirstBlock + blocks == numBlocks;
        const float* w = weights.data() + FirstBlock * blockStride;

        __m256 acc[blocks * 4];
#pragma GCC unroll 16
        for (int k = 0; k < blocks * 4; ++k)
            acc[k] = _mm256_load_ps (carried.data() + FirstBlock * 32 + k * 8);

        accumulateAvx2<blocks, 0, InSize> (acc, w, input);
        if constexpr (lateCells > 0)
            accumulateAvx2<blocks, InSize + earlyCells, lateCells> (acc, w, previous + earlyCells);

        // The first group's cells are known by now: their products for the next step keep the
        // multiply units busy while this last group's activations wait on their divisions.
        if constexpr (lastGroup && FirstBlock > 0)
            carryGroupAvx2<0, true> (nextRead);

        // The sums are exponents of two (see gateScale()). With A = 1 + 2^s of the input gate, F and
        // O likewise for the forget and output gates and G = 1 + 2^s of the cell candidate:
        //     i = 1 / A    f = 1 / F    g = (G - 2) / G    o = 1 / O
        //     c' = f c + i g = (c A G + (G - 2) F) / (F A G)
        //     h' = o tanh(c') = (E - 2) / (O E)   with E = 1 + e^(2 c')
        // two divisions per block instead of five. G - 2 and E - 2 are formed from the rounded G and
        // E, so that a zero argument gives exactly zero, as 1 - 2 / G does: a state in silence then
        // decays to zero instead of settling on the polynomial's rounding error.
        const __m256 one = _mm256_set1_ps (1.0f), two = _mm256_set1_ps (2.0f);
        const float* previousCell = previous + paddedUnits;
        __m256 cellState[blocks];
        __m256 cellExp[blocks];
#pragma GCC unroll 4
        for (int b = 0; b < blocks; ++b)
        {
            const int cell = (FirstBlock + b) * 8;
            fastmath::avx2::exp2<2> (acc + b * 4, exponentLimit); // two gates at a time leave registers for the shared constants
            fastmath::avx2::exp2<2> (acc + b * 4 + 2, exponentLimit);

            const __m256 A = _mm256_add_ps (one, acc[b * 4]);
            const __m256 F = _mm256_add_ps (one, acc[b * 4 + 1]);
            const __m256 G = _mm256_add_ps (one, acc[b * 4 + 2]);
            const __m256 AG = _mm256_mul_ps (A, G);
            const __m256 candidateTimesF = _mm256_mul_ps (_mm256_sub_ps (G, two), F);
            const __m256 numerator = _mm256_fmadd_ps (_mm256_loadu_ps (previousCell + cell), AG, candidateTimesF);
            cellState[b] = _mm256_div_ps (numerator, _mm256_mul_ps (F, AG));
            cellExp[b] = _mm256_mul_ps (cellState[b], _mm256_set1_ps (2.0f * log2e));
        }
        fastmath::avx2::exp2<blocks> (cellExp, exponentLimit);

        const __m256 signBit = _mm256_set1_ps (-0.0f);
        const __m256 threshold = _mm256_set1_ps (flushThreshold);
#pragma GCC unroll 4
        for (int b = 0; b < blocks; ++b)
        {
            const int cell = (FirstBlock + b) * 8;
            const __m256 c = cellState[b];
            const __m256 O = _mm256_add_ps (one, acc[b * 4 + 3]);
            const __m256 E = _mm256_add_ps (one, cellExp[b]);
            const __m256 h = _mm256_div_ps (_mm256_sub_ps (E, two), _mm256_mul_ps (O, E));
            cellSum = _mm256_add_ps (cellSum, c);

            // Keep a value only when |v| >= threshold (false for NaN, but the sum catches NaN).
            const __m256 keepC = _mm256_cmp_ps (_mm256_andnot_ps (signBit, c), threshold, _CMP_GE_OQ);
            const __m256 keepH = _mm256_cmp_ps (_mm256_andnot_ps (signBit, h), threshold, _CMP_GE_OQ);
            _mm256_storeu_ps (next + paddedUnits + cell, _mm256_and_ps (c, keepC));
            _mm256_storeu_ps (next + cell, _mm256_and_ps (h, keepH));
        }

        if constexpr (! lastGroup)
            stepGroupAvx2<FirstBlock + blocks> (input, previous, next, nextRead, cellSum);
        else if constexpr (FirstBlock == 0)
            carryGroupAvx2<0> (nextRead); // one group: its activations had to come first
        else if constexpr (groupSize (0) < numBlocks)
            carryGroupAvx2<groupSize (0)> (nextRead); // the later groups' head start
    }

    // AVX-512: a zmm register holds the input and forget gates of a block of eight cells, another
    // its cell candidate and output gate, so a column costs two FMAs per block; groups of up to
    // six blocks (twelve accumulators) share one broadcast.
    static constexpr int groupSize512 (int firstBlock) { return std::min (6, numBlocks - firstBlock); }

    __attribute__ ((target ("avx512f,avx2,fma"))) bool stepAvx512 (const float* previousCell, float* next) noexcept
    {
        __m256 cellSum = _mm256_setzero_ps();
        stepGroupAvx512<0> (previousCell, next, cellSum);

        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, cellSum);
        float sum = 0.0f;
        for (float v : lanes)
            sum += v;
        return std::isfinite (sum);
    }

    template <int FirstBlock>
    __attribute__ ((target ("avx512f,avx2,fma"), always_inline)) inline void stepGroupAvx512 (const float* previousCell, float* next, __m256& cellSum) noexcept
    {
        constexpr int blocks = groupSize512 (FirstBlock);
        const float* w = weights.data() + FirstBlock * blockStride;

        __m512 acc[blocks * 2];
#pragma GCC unroll 16
        for (int k = 0; k < blocks * 2; ++k)
            acc[k] = _mm512_loadu_ps (bias.data() + FirstBlock * 32 + k * 16);

        for (int column = 0; column < numColumns; ++column)
        {
            const __m512 v = _mm512_set1_ps (gathered[(size_t) column]);
#pragma GCC unroll 8
            for (int b = 0; b < blocks; ++b)
            {
                acc[b * 2] = _mm512_fmadd_ps (v, _mm512_loadu_ps (w + b * blockStride + column * 32), acc[b * 2]);
                acc[b * 2 + 1] = _mm512_fmadd_ps (v, _mm512_loadu_ps (w + b * blockStride + column * 32 + 16), acc[b * 2 + 1]);
            }
        }

        // i, f, o: sigmoid(x) = 0.5 + 0.5 tanh(x / 2); g: tanh(x).
        const __m512 half = _mm512_set1_ps (0.5f);
        const __m512 sigmoidArgument = _mm512_set1_ps (-halfLn2);
        const __m512 cellArgument = combineHalves (_mm256_set1_ps (halfLn2), _mm256_set1_ps (-halfLn2));
        const __m256 halfY = _mm256_set1_ps (0.5f), oneY = _mm256_set1_ps (1.0f);
        const __m512 cellScale = combineHalves (oneY, halfY);
        const __m512 cellOffset = combineHalves (_mm256_setzero_ps(), halfY);
        const __m256 signBit = _mm256_set1_ps (-0.0f);
        const __m256 threshold = _mm256_set1_ps (flushThreshold);

#pragma GCC unroll 8
        for (int b = 0; b < blocks; ++b)
        {
            const int cell = (FirstBlock + b) * 8;
            const __m512 inputForget = _mm512_fmadd_ps (half, fastmath::avx512::tanh (_mm512_mul_ps (sigmoidArgument, acc[b * 2])), half);
            // low half: candidate g = tanh(x); high half: output gate o = 0.5 + 0.5 tanh(x / 2)
            const __m512 candidateOutput = _mm512_fmadd_ps (cellScale, fastmath::avx512::tanh (_mm512_mul_ps (cellArgument, acc[b * 2 + 1])), cellOffset);

            const __m256 i = _mm512_castps512_ps256 (inputForget);
            const __m256 f = upperHalf (inputForget);
            const __m256 g = _mm512_castps512_ps256 (candidateOutput);
            const __m256 o = upperHalf (candidateOutput);

            const __m256 c = _mm256_fmadd_ps (f, _mm256_loadu_ps (previousCell + cell), _mm256_mul_ps (i, g));
            const __m256 h = _mm256_mul_ps (o, fastmath::avx2::tanh (c));
            cellSum = _mm256_add_ps (cellSum, c);

            const __m256 keepC = _mm256_cmp_ps (_mm256_andnot_ps (signBit, c), threshold, _CMP_GE_OQ);
            const __m256 keepH = _mm256_cmp_ps (_mm256_andnot_ps (signBit, h), threshold, _CMP_GE_OQ);
            _mm256_storeu_ps (next + paddedUnits + cell, _mm256_and_ps (c, keepC));
            _mm256_storeu_ps (next + cell, _mm256_and_ps (h, keepH));
        }

        if constexpr (FirstBlock + blocks < numBlocks)
            stepGroupAvx512<FirstBlock + blocks> (previousCell, next, cellSum);
    }

    // [low | high] from two halves, and the high half back, with AVX-512F instructions only.
    __attribute__ ((target ("avx512f,avx2,fma"), always_inline)) static inline __m512 combineHalves (__m256 low, __m256 high) noexcept
    {
        return _mm512_castpd_ps (_mm512_insertf64x4 (_mm512_castpd256_pd512 (_mm256_castps_pd (low)), _mm256_castps_pd (high), 1));
    }

    __attribute__ ((target ("avx512f,avx2,fma"), always_inline)) static inline __m256 upperHalf (__m512 v) noexcept
    {
        return _mm256_castpd_ps (_mm512_extractf64x4_pd (_mm512_castps_pd (v), 1));
    }
#endif
};
} // namespace neural
