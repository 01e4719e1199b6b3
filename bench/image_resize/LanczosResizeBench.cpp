// The editor's background (2430 x 1733 at design size) resampled to window sizes with our
// Lanczos-3 resizer, one core. The case that matters: 1000 x 713, a typical window width.
#include "image_resize/LanczosResizer.h"

#include <benchmark/benchmark.h>

namespace
{
juce::Image makeBackground (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Random random (42);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto level = (juce::uint8) random.nextInt (256);
            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)) = juce::PixelARGB (255, level, (juce::uint8) (level / 2), 40);
        }

    return image;
}

void BM_LanczosBackground (benchmark::State& state)
{
    static const auto source = makeBackground (2430, 1733);
    const auto width = (int) state.range (0);
    const auto height = (int) state.range (1);
    juce::Image target (juce::Image::ARGB, width, height, false);
    image_resize::LanczosResizer resizer;

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (target, juce::Image::BitmapData::writeOnly);

    // One run first: the target's pages are mapped on first write, which is not the resizer's work.
    resizer.resize ({ in.data, in.width, in.height, in.lineStride }, { out.data, out.width, out.height, out.lineStride });

    for (auto _ : state)
    {
        resizer.resize ({ in.data, in.width, in.height, in.lineStride }, { out.data, out.width, out.height, out.lineStride });
        benchmark::DoNotOptimize (out.data);
    }

    state.SetLabel ("2430x1733 -> " + std::to_string (width) + "x" + std::to_string (height));
}
} // namespace

BENCHMARK (BM_LanczosBackground)->Args ({ 1000, 713 })->Args ({ 2430, 1733 })->Args ({ 996, 711 })->Args ({ 4860, 3466 })->Unit (benchmark::kMillisecond);
