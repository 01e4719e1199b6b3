/*
 * Resizes four-channel 8-bit images with a separable Lanczos filter. AxisFilter::build() first
 * turns each axis into a table holding, for every output pixel, a first source index and a fixed
 * number of normalised weights. The resizer then works through column tiles: source rows are
 * widened to float, filtered along x into a ring of rows, and weighted sums of those rows are
 * rounded into the destination. The AVX2 or the narrower row functions are picked at run time, and
 * both read the same tables. The tables and work buffers belong to the resizer and are rewritten
 * by a call, so one object must not run two resizes at once.
 */
#include "image_resize/LanczosResizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#if defined(__x86_64__) && defined(__GNUC__)
 #include <immintrin.h>
 // Left undefined on other targets, where the #if tests below read it as 0 and drop the wide code.
 #define TONEWICK_RESIZE_AVX2 1
 // Enables the instructions for single functions, so the rest can be built for a plainer
 // processor. Functions marked with it may run only after cpuHasAvx2Fma() has returned true.
 #define TONEWICK_AVX2_TARGET __attribute__ ((target ("avx2,fma")))
#endif

namespace image_resize
{
namespace
{
constexpr double lobes = 3.0;
constexpr int alphaIndex = juce::PixelARGB::indexA;
constexpr int spareTaps = 1; // padding the tap count to pairs reads up to one pixel more

/** Widens one row of 8-bit pixels to four floats a pixel. */
void widenRow (const std::uint8_t* row, int width, float* out) noexcept
{
    int x = 0;
#if defined(__SSE2__)
    const auto zero = _mm_setzero_si128();

    // Each pass reads 16 bytes, exactly four pixels, so it never reads past the row: a width of 7
    // takes one pass here and leaves 3 pixels to the loop below.
    for (; x + 4 <= width; x += 4)
    {
        const auto bytes = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (row + 4 * x));
        const auto lo = _mm_unpacklo_epi8 (bytes, zero);
        const auto hi = _mm_unpackhi_epi8 (bytes, zero);
        _mm_storeu_ps (out + 4 * x, _mm_cvtepi32_ps (_mm_unpacklo_epi16 (lo, zero)));
        _mm_storeu_ps (out + 4 * x + 4, _mm_cvtepi32_ps (_mm_unpackhi_epi16 (lo, zero)));
        _mm_storeu_ps (out + 4 * x + 8, _mm_cvtepi32_ps (_mm_unpacklo_epi16 (hi, zero)));
        _mm_storeu_ps (out + 4 * x + 12, _mm_cvtepi32_ps (_mm_unpackhi_epi16 (hi, zero)));
    }
#endif
    for (; x < width; ++x)
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = (float) row[4 * x + c];
}

/** One widened source row filtered along x into dstWidth float pixels (four floats each). */
void filterRow (const float* row, int rowStart, const LanczosResizer::AxisFilter& f, int oBegin, int oEnd, float* out) noexcept
{
    const int taps = f.taps;

    for (int o = oBegin; o < oEnd; ++o)
    {
        const float* w = f.weights.data() + (size_t) o * (size_t) taps;
        // The widened row begins at source column rowStart, not at 0. With firstSource 130 and
        // rowStart 120 the taps start at pixel 10, which is float 40.
        const float* p = row + (size_t) (f.firstSource[(size_t) o] - rowStart) * 4;

#if defined(__SSE2__)
        // Even and odd taps are summed apart, so an addition need not wait for the one just before
        // it; the two sums meet at the end.
        auto acc0 = _mm_setzero_ps();
        auto acc1 = _mm_setzero_ps();
        int k = 0;

        for (; k + 1 < taps; k += 2)
        {
            acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (p + 4 * k), _mm_set1_ps (w[k])));
            acc1 = _mm_add_ps (acc1, _mm_mul_ps (_mm_loadu_ps (p + 4 * k + 4), _mm_set1_ps (w[k + 1])));
        }

        // An odd tap count leaves one tap that has no partner.
        if (k < taps)
            acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (p + 4 * k), _mm_set1_ps (w[k])));

        _mm_storeu_ps (out + 4 * (o - oBegin), _mm_add_ps (acc0, acc1));
#else
        float acc[4] = {};

        for (int k = 0; k < taps; ++k)
            for (int c = 0; c < 4; ++c)
                acc[c] += w[k] * p[4 * k + c];

        std::copy (acc, acc + 4, out + 4 * (o - oBegin));
#endif
    }
}

/** Rounds one float pixel, clamps it to 0..255 and keeps every colour channel at or below alpha. */
inline void storePixel (const float* a, std::uint8_t* p) noexcept
{
#if defined(__SSE2__)
    static_assert (alphaIndex == 3, "alpha is expected in the fourth byte");
    auto v = _mm_cvtps_epi32 (_mm_loadu_ps (a));
    auto v16 = _mm_packs_epi32 (v, v);
    // The filter has negative weights, so a sum can land outside the byte range beside a sharp
    // edge: -3 becomes 0 and 270 becomes 255.
    v16 = _mm_max_epi16 (v16, _mm_setzero_si128());
    v16 = _mm_min_epi16 (v16, _mm_set1_epi16 (255));
    // Alpha is copied over the four low words and used as a ceiling. Channels (130, 90, 20) with
    // alpha 100 become (100, 90, 20), and alpha, compared with itself, stays as it is.
    // Premultiplied colour must not exceed its alpha.
    v16 = _mm_min_epi16 (v16, _mm_shufflelo_epi16 (v16, _MM_SHUFFLE (3, 3, 3, 3)));
    const auto bytes = _mm_cvtsi128_si32 (_mm_packus_epi16 (v16, v16));
    std::memcpy (p, &bytes, 4);
#else
    // Adding 0.5 before the truncating cast rounds to the nearest integer: 99.6 becomes 100.1 and
    // then 100.
    const auto alpha = (int) std::clamp (a[alphaIndex] + 0.5f, 0.0f, 255.0f);

    for (int c = 0; c < 4; ++c)
    {
        const auto v = (int) std::clamp (a[c] + 0.5f, 0.0f, 255.0f);
        p[c] = (std::uint8_t) (c == alphaIndex ? alpha : std::min (v, alpha));
    }
#endif
}

/** Sums `taps` weighted float rows into one row of 8-bit pixels. */
void filterColumnsAndStore (const float* const* rows, const float* w, int taps, int width, std::uint8_t* out, int firstColumn = 0) noexcept
{
    for (int x = 0; x < width; ++x)
    {
        // firstColumn moves only the reading position. The output pointer must already point at
        // the first pixel to write, as the AVX2 version arranges when it hands over its last
        // column.
        const size_t i = (size_t) (x + firstColumn) * 4;
#if defined(__SSE2__)
        auto acc0 = _mm_setzero_ps();
        auto acc1 = _mm_setzero_ps();
        int k = 0;

        for (; k + 1 < taps; k += 2)
        {
            acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (rows[k] + i), _mm_set1_ps (w[k])));
            acc1 = _mm_add_ps (acc1, _mm_mul_ps (_mm_loadu_ps (rows[k + 1] + i), _mm_set1_ps (w[k + 1])));
        }

        if (k < taps)
            acc0 = _mm_add_ps (acc0, _mm_mul_ps (_mm_loadu_ps (rows[k] + i), _mm_set1_ps (w[k])));

        alignas (16) float acc[4];
        _mm_store_ps (acc, _mm_add_ps (acc0, acc1));
#else
        float acc[4] = {};

        for (int k = 0; k < taps; ++k)
            for (int c = 0; c < 4; ++c)
                acc[c] += w[k] * rows[k][i + (size_t) c];
#endif
        storePixel (acc, out + (size_t) x * 4);
    }
}

#if TONEWICK_RESIZE_AVX2
bool cpuHasAvx2Fma() noexcept
{
    // The processor is asked once and the answer kept. Both features are needed, because the wide
    // functions are compiled for both.
    static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return has;
}

/** Widens a row two pixels per instruction. */
TONEWICK_AVX2_TARGET void widenRowAvx2 (const std::uint8_t* row, int width, float* out) noexcept
{
    int x = 0;

    // The load takes 8 bytes, exactly two pixels, so an odd last pixel is left to the scalar loop.
    for (; x + 2 <= width; x += 2)
    {
        const auto bytes = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (row + 4 * x));
        _mm256_storeu_ps (out + 4 * x, _mm256_cvtepi32_ps (_mm256_cvtepu8_epi32 (bytes)));
    }

    for (; x < width; ++x)
        for (int c = 0; c < 4; ++c)
            out[4 * x + c] = (float) row[4 * x + c];
}

/** Filters one output pixel from `Pairs` tap pairs (unrolled when Pairs is known). */
template <int Pairs>
TONEWICK_AVX2_TARGET inline __m128 horizontalPixelAvx2 (const float* p, const float* w, int pairs) noexcept
{
    auto acc0 = _mm256_setzero_ps();
    auto acc1 = _mm256_setzero_ps();
    // Pairs = 0 stands for a count known only at run time; any other value makes the loop bound a
    // constant, and the pairs argument is then ignored.
    const int n = Pairs > 0 ? Pairs : pairs;
    int k = 0;

    for (; k + 1 < n; k += 2)
    {
        acc0 = _mm256_fmadd_ps (_mm256_loadu_ps (p + 8 * k), _mm256_loadu_ps (w + 8 * k), acc0);
        acc1 = _mm256_fmadd_ps (_mm256_loadu_ps (p + 8 * k + 8), _mm256_loadu_ps (w + 8 * k + 8), acc1);
    }

    if (k < n)
        acc0 = _mm256_fmadd_ps (_mm256_loadu_ps (p + 8 * k), _mm256_loadu_ps (w + 8 * k), acc0);

    // A 256-bit register holds two neighbouring source pixels side by side, so adding its lower
    // and upper halves gives the one output pixel.
    const auto acc = _mm256_add_ps (acc0, acc1);
    return _mm_add_ps (_mm256_castps256_ps128 (acc), _mm256_extractf128_ps (acc, 1));
}

template <int Pairs>
TONEWICK_AVX2_TARGET void filterRowAvx2Fixed (const float* row, int rowStart, const LanczosResizer::AxisFilter& f, int oBegin, int oEnd, float* out) noexcept
{
    const int pairs = f.paddedTaps / 2;
    // An output pixel owns paddedTaps * 4 expanded weights: 7 taps are padded to 8 and take 32
    // floats. The weight pointer starts at column oBegin and moves on by this stride.
    const size_t stride = (size_t) f.paddedTaps * 4;
    const float* w = f.expandedWeights.data() + (size_t) oBegin * stride;
    const int* first = f.firstSource.data();

    for (int o = oBegin; o < oEnd; ++o, w += stride)
        _mm_storeu_ps (out + 4 * (o - oBegin), horizontalPixelAvx2<Pairs> (row + (size_t) (first[o] - rowStart) * 4, w, pairs));
}

/** As filterRow, two taps per instruction: weights come expanded (each repeated for the four
    channels, padded to an even count with zeros), and the row has one spare pixel at its end.
    The common tap counts get a fully unrolled loop. */
TONEWICK_AVX2_TARGET void filterRowAvx2 (const float* row, int rowStart, const LanczosResizer::AxisFilter& f, int oBegin, int oEnd, float* out) noexcept
{
    // Enlarging normally needs 7 taps, padded to 8, so 4 pairs; halving needs 13, padded to 14, so
    // 7 pairs. Counts above 12 pairs use the run-time loop.
    switch (f.paddedTaps / 2)
    {
        case 1: filterRowAvx2Fixed<1> (row, rowStart, f, oBegin, oEnd, out); return;
        case 2: filterRowAvx2Fixed<2> (row, rowStart, f, oBegin, oEnd, out); return;
        case 3: filterRowAvx2Fixed<3> (row, rowStart, f, oBegin, oEnd, out); return;
        case 4: filterRowAvx2Fixed<4> (row, rowStart, f, oBegin, oEnd, out); return;
        case 5: filterRowAvx2Fixed<5> (row, rowStart, f, oBegin, oEnd, out); return;
        case 6: filterRowAvx2Fixed<6> (row, rowStart, f, oBegin, oEnd, out); return;
        case 7: filterRowAvx2Fixed<7> (row, rowStart, f, oBegin, oEnd, out); return;
        case 8: filterRowAvx2Fixed<8> (row, rowStart, f, oBegin, oEnd, out); return;
        case 9: filterRowAvx2Fixed<9> (row, rowStart, f, oBegin, oEnd, out); return;
        case 10: filterRowAvx2Fixed<10> (row, rowStart, f, oBegin, oEnd, out); return;
        case 11: filterRowAvx2Fixed<11> (row, rowStart, f, oBegin, oEnd, out); return;
        case 12: filterRowAvx2Fixed<12> (row, rowStart, f, oBegin, oEnd, out); return;
        default: filterRowAvx2Fixed<0> (row, rowStart, f, oBegin, oEnd, out); return;
    }
}

template <int Taps>
TONEWICK_AVX2_TARGET void filterColumnsAndStoreAvx2Fixed (const float* const* rowPointers, const float* w, int taps, int width, std::uint8_t* out) noexcept
{
    // Bounds the two stack arrays below. The caller must keep taps within it, which
    // filterColumnsAndStoreAvx2() does by sending larger counts elsewhere.
    constexpr int maxTaps = 64;
    const int n = Taps > 0 ? Taps : taps;
    __m256 weights[maxTaps];
    const float* rows[maxTaps];

    // Weights are spread over their vectors once for the row, not again for every pixel pair.
    for (int k = 0; k < n; ++k)
    {
        weights[k] = _mm256_set1_ps (w[k]);
        rows[k] = rowPointers[k];
    }

    int x = 0;

    for (; x + 2 <= width; x += 2)
    {
        const size_t i = (size_t) x * 4;
        auto acc0 = _mm256_setzero_ps();
        auto acc1 = _mm256_setzero_ps();
        int k = 0;

        for (; k + 1 < n; k += 2)
        {
            acc0 = _mm256_fmadd_ps (_mm256_loadu_ps (rows[k] + i), weights[k], acc0);
            acc1 = _mm256_fmadd_ps (_mm256_loadu_ps (rows[k + 1] + i), weights[k + 1], acc1);
        }

        if (k < n)
            acc0 = _mm256_fmadd_ps (_mm256_loadu_ps (rows[k] + i), weights[k], acc0);

        const auto v = _mm256_cvtps_epi32 (_mm256_add_ps (acc0, acc1));
        // The two 128-bit halves are packed in order, so words 0 to 3 are the left pixel and words
        // 4 to 7 the right one.
        auto v16 = _mm_packs_epi32 (_mm256_castsi256_si128 (v), _mm256_extracti128_si256 (v, 1));
        v16 = _mm_max_epi16 (v16, _mm_setzero_si128());
        v16 = _mm_min_epi16 (v16, _mm_set1_epi16 (255));
        // Each pixel needs its own alpha as the ceiling: the low shuffle spreads word 3 over the
        // left pixel, the high shuffle word 7 over the right one.
        v16 = _mm_min_epi16 (v16, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (v16, _MM_SHUFFLE (3, 3, 3, 3)), _MM_SHUFFLE (3, 3, 3, 3)));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + i), _mm_packus_epi16 (v16, v16));
    }

    // An odd width leaves one column. The original row pointers are passed with x as the first
    // column, while the output pointer is moved on by hand.
    if (x < width)
        filterColumnsAndStore (rowPointers, w, taps, width - x, out + (size_t) x * 4, x);
}

/** As filterColumnsAndStore, two pixels per instruction; the common tap counts unrolled. */
TONEWICK_AVX2_TARGET void filterColumnsAndStoreAvx2 (const float* const* rows, const float* w, int taps, int width, std::uint8_t* out) noexcept
{
    switch (taps)
    {
        case 6: filterColumnsAndStoreAvx2Fixed<6> (rows, w, taps, width, out); return;
        case 7: filterColumnsAndStoreAvx2Fixed<7> (rows, w, taps, width, out); return;
        case 8: filterColumnsAndStoreAvx2Fixed<8> (rows, w, taps, width, out); return;
        case 13: filterColumnsAndStoreAvx2Fixed<13> (rows, w, taps, width, out); return;
        case 14: filterColumnsAndStoreAvx2Fixed<14> (rows, w, taps, width, out); return;
        case 15: filterColumnsAndStoreAvx2Fixed<15> (rows, w, taps, width, out); return;
        case 16: filterColumnsAndStoreAvx2Fixed<16> (rows, w, taps, width, out); return;
        default:
            // Taps grow with the shrink factor: a large source reduced 11 times needs 6 * 11 + 1 =
            // 67, more than the fixed arrays hold, and takes the narrower function.
            if (taps <= 64)
                filterColumnsAndStoreAvx2Fixed<0> (rows, w, taps, width, out);
            else
                filterColumnsAndStore (rows, w, taps, width, out);
            return;
    }
}
#endif
} // namespace

double lanczos3 (double x) noexcept
{
    x = std::abs (x);

    // At zero the formula below would be 0 / 0; its limit there is 1.
    if (x < 1.0e-9)
        return 1.0;

    if (x >= lobes)
        return 0.0;

    // This is sinc(x) * sinc(x / 3) with the divisions gathered into one. At x = 1.5 the sines are
    // -1 and 1, giving -3 / 22.2, about -0.135: the negative lobe that sharpens edges.
    const auto px = juce::MathConstants<double>::pi * x;
    return lobes * std::sin (px) * std::sin (px / lobes) / (px * px);
}

void LanczosResizer::AxisFilter::build (int sourceSize, int destSize)
{
    // Source pixels per output pixel: above 1 when shrinking, below 1 when enlarging. Both sizes
    // must be positive, which resize() checks before it builds a table.
    const double scale = (double) sourceSize / (double) destSize;
    // When shrinking, the kernel is stretched by the scale so that source pixels between the
    // output centres still count; without this, fine detail would alias. When enlarging it keeps
    // its natural width.
    const double filterScale = std::max (1.0, scale);
    const double support = lobes * filterScale;

    // The most whole positions a window of 2 * support can cover, limited to the source. From 100
    // to 50 pixels the support is 6 and taps 13; from 100 to 200 they are 3 and 7; from 5 to 10
    // the limit leaves 5.
    taps = std::min ((int) std::ceil (2.0 * support) + 1, sourceSize);
    firstSource.assign ((size_t) destSize, 0);
    weights.assign ((size_t) destSize * (size_t) taps, 0.0f);

    std::vector<double> w ((size_t) taps);

    for (int o = 0; o < destSize; ++o)
    {
        // Maps pixel centres rather than corners. Going from 100 to 50, output 0 lands at 0.5 * 2
        // - 0.5 = 0.5, midway between source pixels 0 and 1.
        const double centre = ((double) o + 0.5) * scale - 0.5;
        const int lo = std::max (0, (int) std::ceil (centre - support));
        const int hi = std::min (sourceSize - 1, (int) std::floor (centre + support));
        // Slides the window back inside the source so that taps reads always fit. From 100 to 50,
        // output 49 has its centre at 98.5, lo 93 and hi 99, but first becomes 100 - 13 = 87; the
        // taps for 87 to 92 then get weight 0.
        const int first = std::clamp (lo, 0, sourceSize - taps);
        double sum = 0.0;

        for (int k = 0; k < taps; ++k)
        {
            const int i = first + k;
            w[(size_t) k] = (i >= lo && i <= hi) ? lanczos3 (((double) i - centre) / filterScale) : 0.0;
            // Dividing by this sum later makes the weights add up to 1, so a flat area keeps its
            // value even where the image edge cuts off part of the kernel.
            sum += w[(size_t) k];
        }

        if (std::abs (sum) < 1.0e-12)
        {
            // Cannot happen for a kernel whose centre tap lies in range; nearest pixel as a safe answer.
            std::fill (w.begin(), w.end(), 0.0);
            w[(size_t) std::clamp ((int) std::lround (centre) - first, 0, taps - 1)] = 1.0;
            sum = 1.0;
        }

        // These indices never decrease as o grows. The tile bounds and the row ring in resize()
        // both depend on that.
        firstSource[(size_t) o] = first;

        for (int k = 0; k < taps; ++k)
            weights[(size_t) o * (size_t) taps + (size_t) k] = (float) (w[(size_t) k] / sum);
    }

    paddedTaps = taps + (taps % 2); // whole pairs of taps for the vector path
    // Starts as zeros, so the tap added to an odd count keeps weight 0 and contributes nothing.
    expandedWeights.assign ((size_t) destSize * (size_t) paddedTaps * 4, 0.0f);

    for (int o = 0; o < destSize; ++o)
        for (int k = 0; k < taps; ++k)
            for (int c = 0; c < 4; ++c)
                expandedWeights[((size_t) o * (size_t) paddedTaps + (size_t) k) * 4 + (size_t) c] = weights[(size_t) o * (size_t) taps + (size_t) k];
}

void LanczosResizer::resize (const PixelView& src, const PixelView& dst)
{
    jassert (src.data != nullptr && dst.data != nullptr);
    jassert (src.width > 0 && src.height > 0 && dst.width > 0 && dst.height > 0);

    // Builds without assertions return here too, leaving the destination untouched.
    if (src.data == nullptr || dst.data == nullptr || src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0)
        return;

    if (src.width == dst.width && src.height == dst.height)
    {
        // Lanczos weights at whole-pixel offsets are 1 at the centre and 0 elsewhere: a copy.
        for (int y = 0; y < src.height; ++y)
            std::memcpy (dst.data + (size_t) y * (size_t) dst.lineStride, src.data + (size_t) y * (size_t) src.lineStride, (size_t) src.width * 4);
        return;
    }

    horizontal.build (src.width, dst.width);
    vertical.build (src.height, dst.height);

    // The output is made in column tiles, so the rows an output row needs stay in the nearest cache.
    // Within a tile a ring keeps the horizontally filtered source rows: any `taps` consecutive
    // rows occupy distinct slots, and the rows an output row needs are consecutive and move forward.
    constexpr int tileWidth = 512;
    // Seven taps starting at row 10 use slots 3, 4, 5, 6, 0, 1, 2: no two rows of one window share
    // a slot.
    const int ringRows = vertical.taps;
    const size_t rowFloats = (size_t) tileWidth * 4;
    const size_t widenedFloats = (size_t) (src.width + spareTaps) * 4; // zero pixels for padded taps
    // One block holds the ring and, behind it, the widened source row. That row is sized for the
    // full source width, since a single tile may need all of it.
    intermediate.assign (rowFloats * (size_t) ringRows + widenedFloats, 0.0f);
    float* ring = intermediate.data();
    float* widened = ring + rowFloats * (size_t) ringRows;
    rowPointers.resize ((size_t) vertical.taps);
#if TONEWICK_RESIZE_AVX2
    // Clearing allowWideVectors forces the narrower path even on a processor that has AVX2.
    const bool avx2 = allowWideVectors && cpuHasAvx2Fma();
#endif

    for (int x0 = 0; x0 < dst.width; x0 += tileWidth)
    {
        const int x1 = std::min (dst.width, x0 + tileWidth);
        // Source columns this tile reads, end excluded. Enlarging 1000 to 2000, the tile for
        // outputs 512 to 1023 has first indices 253 and 509 at its ends, so it reads columns 253
        // to 515.
        const int sourceStart = horizontal.firstSource[(size_t) x0];
        const int sourceEnd = horizontal.firstSource[(size_t) x1 - 1] + horizontal.taps;
        // The span differs between tiles, so an earlier one may have left pixels here. Clearing
        // once per tile is enough, because widening a row writes only the span itself.
        std::fill (widened + (size_t) (sourceEnd - sourceStart) * 4, widened + (size_t) (sourceEnd - sourceStart + spareTaps) * 4, 0.0f);
        // Starts again for each tile, as the ring still holds the columns of the previous one.
        int rowsFiltered = 0;

        for (int y = 0; y < dst.height; ++y)
        {
            const int first = vertical.firstSource[(size_t) y];
            const int end = first + vertical.taps;

            // Filters only rows the ring does not hold yet. Halving a 100-pixel height, output row
            // 10 needs source rows 15 to 27 and row 11 needs 17 to 29, so only 28 and 29 are new.
            // Rows skipped between windows are never filtered.
            for (int row = std::max (rowsFiltered, first); row < end; ++row)
            {
                const auto* sourceRow = src.data + (size_t) row * (size_t) src.lineStride + (size_t) sourceStart * 4;
                // The slot being overwritten held row - ringRows, which lies before first and is
                // not needed again in this tile.
                auto* target = ring + rowFloats * (size_t) (row % ringRows);
#if TONEWICK_RESIZE_AVX2
                if (avx2)
                {
                    widenRowAvx2 (sourceRow, sourceEnd - sourceStart, widened);

                    filterRowAvx2 (widened, sourceStart, horizontal, x0, x1, target);
                    continue;
                }
#endif
                widenRow (sourceRow, sourceEnd - sourceStart, widened);
                filterRow (widened, sourceStart, horizontal, x0, x1, target);
            }

            rowsFiltered = std::max (rowsFiltered, end);

            // Lists the rows in source order wherever the ring wraps, so that entry k belongs to
            // weight k.
            for (int k = 0; k < vertical.taps; ++k)
                rowPointers[(size_t) k] = ring + rowFloats * (size_t) ((first + k) % ringRows);

            const auto* w = vertical.weights.data() + (size_t) y * (size_t) vertical.taps;
            auto* out = dst.data + (size_t) y * (size_t) dst.lineStride + (size_t) x0 * 4;
#if TONEWICK_RESIZE_AVX2
            if (avx2)
            {
                filterColumnsAndStoreAvx2 (rowPointers.data(), w, vertical.taps, x1 - x0, out);
                continue;
            }
#endif
            filterColumnsAndStore (rowPointers.data(), w, vertical.taps, x1 - x0, out);
        }
    }
}

juce::Image LanczosResizer::resize (const juce::Image& source, int newWidth, int newHeight)
{
    if (! source.isValid() || newWidth < 1 || newHeight < 1)
        return {};

    // The filter assumes four bytes a pixel, with colour premultiplied by alpha, which is how JUCE
    // stores ARGB; other formats are converted first.
    const auto argbSource = source.getFormat() == juce::Image::ARGB ? source : source.convertedToFormat (juce::Image::ARGB);
    // The new image is not cleared, because the resize writes every pixel of it.
    juce::Image result (juce::Image::ARGB, newWidth, newHeight, false);

    const juce::Image::BitmapData in (argbSource, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    resize ({ in.data, in.width, in.height, in.lineStride }, { out.data, out.width, out.height, out.lineStride });
    return result;
}

juce::Image resizeLanczos3 (const juce::Image& source, int newWidth, int newHeight)
{
    // The tables and work buffers last only for this call; code that resizes repeatedly can keep
    // its own LanczosResizer.
    LanczosResizer resizer;
    return resizer.resize (source, newWidth, newHeight);
}
} // namespace image_resize
