#pragma once

#include "stft/HalfBinRealFft.h"

#include <complex>
#include <vector>

namespace stft
{
/**
    One-channel streaming short-time Fourier transform with resynthesis.

    Every `hop` samples the last `frameLength` input samples are windowed, rotated so that the
    window's peak sits at time zero (the bins' phases refer to the frame's centre, and a steady
    sinusoid advances by exactly 2 pi f hop per frame), and transformed with the half-bin real
    FFT. A caller-supplied function may rewrite the spectrum; it is then transformed back,
    windowed again and overlap-added into the output.

    The window is a Kaiser window normalised so that analysis and synthesis together
    reconstruct perfectly: with a spectrum left untouched, the output is the input delayed by
    getLatencySamples() = frameLength - 1 samples, from the first sample on.

    prepare() allocates; reset() and processSample() do not.
*/
class StreamingStft
{
public:
    using Complex = std::complex<float>;

    /** Starts with the smallest configuration (a frame of 2, hop 1) so it is always usable. */
    StreamingStft() { prepare (2, 1); }

    /** Sizes everything for frames of `frameLength` samples (at least 2) every `hop` samples
        (1 to frameLength). The FFT size is the smallest even size of the factors 2, 3 and 5
        not below the frame; the frame is zero-padded up to it. Ends with reset(). */
    void prepare (int frameLength, int hop);

    /** Clears the input history and the pending output; the next sample starts a new frame. */
    void reset() noexcept;

    int getFrameLength() const noexcept { return frameLength; }
    int getHop() const noexcept { return hop; }
    int getFftSize() const noexcept { return fft.getSize(); }
    int getNumBins() const noexcept { return fft.getNumBins(); }
    int getLatencySamples() const noexcept { return frameLength - 1; }
    const std::vector<float>& getWindow() const noexcept { return window; }

    /** Takes one input sample and returns one output sample. When a hop is due, analyses the
        frame ending with this sample, calls processSpectrum (Complex* bins, int numBins) to
        rewrite it in place, and overlap-adds the resynthesised frame before reading the output.
        Bin k of the spectrum is centred on (k + 0.5) * sampleRate / getFftSize() Hz. */
    template <typename SpectrumFunction>
    float processSample (float input, SpectrumFunction&& processSpectrum) noexcept
    {
        inputHistory[(size_t) (position & inputMask)] = input;

        if (--samplesUntilHop <= 0)
        {
            samplesUntilHop = hop;
            analyse();
            processSpectrum (spectrum.data(), getNumBins());
            synthesise();
        }

        auto& slot = pendingOutput[(size_t) (position & outputMask)];
        const float output = slot;
        slot = 0.0f;
        ++position;
        return output;
    }

private:
    void analyse() noexcept;
    void synthesise() noexcept;

    int frameLength = 0, hop = 1, samplesUntilHop = 1;
    unsigned int position = 0, inputMask = 0, outputMask = 0;

    HalfBinRealFft fft;
    std::vector<float> window;
    std::vector<int> rotatedIndex;     // where frame sample n goes in the FFT buffer
    std::vector<float> rotatedWindow;  // the window with the sign that rotation needs
    std::vector<float> inputHistory, pendingOutput, fftBuffer;
    std::vector<Complex> spectrum;
};

} // namespace stft
