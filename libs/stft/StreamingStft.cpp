#include "stft/StreamingStft.h"
#include "stft/KaiserWindow.h"
#include "stft/MixedRadixFft.h"

#include <algorithm>

namespace stft
{
namespace
{
    unsigned int nextPowerOfTwo (int n) noexcept
    {
        unsigned int p = 1;
        while (p < (unsigned int) n)
            p <<= 1;
        return p;
    }
} // namespace

void StreamingStft::prepare (int newFrameLength, int newHop)
{
    frameLength = std::max (2, newFrameLength);
    hop = std::clamp (newHop, 1, frameLength);

    fft.prepare (MixedRadixFft::fastSizeAtLeast (frameLength, true));
    window = KaiserWindow::makePerfectReconstruction (frameLength, hop);

    // The window's peak (sample frameLength / 2) goes to index 0, so the bins' phases refer to
    // the frame centre and the zero padding lands in the middle of the buffer. The half-bin
    // FFT's basis changes sign over one period, so the samples before the peak, wrapped to the
    // end of the buffer, are negated to stay at their true negative times.
    const int fftSize = fft.getSize();
    const int centre = frameLength / 2;
    rotatedIndex.resize ((size_t) frameLength);
    rotatedWindow.resize ((size_t) frameLength);
    for (int n = 0; n < frameLength; ++n)
    {
        rotatedIndex[(size_t) n] = ((n - centre) % fftSize + fftSize) % fftSize;
        rotatedWindow[(size_t) n] = n < centre ? -window[(size_t) n] : window[(size_t) n];
    }

    const auto ringLength = nextPowerOfTwo (frameLength);
    inputHistory.assign (ringLength, 0.0f);
    pendingOutput.assign (ringLength, 0.0f);
    inputMask = outputMask = ringLength - 1;

    fftBuffer.assign ((size_t) fftSize, 0.0f);
    spectrum.assign ((size_t) fft.getNumBins(), {});

    reset();
}

void StreamingStft::reset() noexcept
{
    std::fill (inputHistory.begin(), inputHistory.end(), 0.0f);
    std::fill (pendingOutput.begin(), pendingOutput.end(), 0.0f);
    std::fill (spectrum.begin(), spectrum.end(), Complex {});
    position = 0;
    samplesUntilHop = 1;
}

void StreamingStft::analyse() noexcept
{
    // Clear first: the previous inverse transform filled the zero padding too.
    std::fill (fftBuffer.begin(), fftBuffer.end(), 0.0f);

    const unsigned int oldest = position - (unsigned int) (frameLength - 1);
    for (int n = 0; n < frameLength; ++n)
        fftBuffer[(size_t) rotatedIndex[(size_t) n]] = rotatedWindow[(size_t) n] * inputHistory[(size_t) ((oldest + (unsigned int) n) & inputMask)];

    fft.forward (fftBuffer.data(), spectrum.data());
}

void StreamingStft::synthesise() noexcept
{
    fft.inverse (spectrum.data(), fftBuffer.data());

    for (int n = 0; n < frameLength; ++n)
        pendingOutput[(size_t) ((position + (unsigned int) n) & outputMask)] += rotatedWindow[(size_t) n] * fftBuffer[(size_t) rotatedIndex[(size_t) n]];
}

} // namespace stft
