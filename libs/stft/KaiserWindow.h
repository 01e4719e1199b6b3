#pragma once

#include <vector>

namespace stft
{
/**
    Kaiser windows for a short-time Fourier transform that analyses and resynthesises with the
    same window (weighted overlap-add).
*/
namespace KaiserWindow
{
    /** Kaiser shape parameter for frames that overlap `overlap` times (frame length / hop): the
        window's main lobe reaches overlap / 2 bins either side, so the squared window (analysis
        times synthesis) is down to its side lobes where the hop aliases it, and the
        normalisation for perfect reconstruction barely changes the shape. */
    float betaForOverlap (float overlap) noexcept;

    /** Kaiser window of `length` samples with its peak at sample length / 2 (rounded down). */
    std::vector<float> make (int length, float beta);

    /** Scales `window` so that its squares, overlapped at every `hop` samples, add up to exactly
        1 at every position: a frame analysed and resynthesised with this window and then
        overlap-added comes back unchanged. */
    void normaliseForPerfectReconstruction (std::vector<float>& window, int hop);

    /** Kaiser window made perfectly reconstructing for `hop`, shaped for its overlap. */
    std::vector<float> makePerfectReconstruction (int length, int hop);
} // namespace KaiserWindow

} // namespace stft
