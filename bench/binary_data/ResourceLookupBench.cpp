// Cost of the resource lookups: the hashed getNamedResource, the linear RawData search and a
// cached image lookup (what every widget constructor pays after the first decode).
#include "BinaryData.h"
#include "KX_core/assets/RawData.h"
#include "Tonewick_core/assets/TonewickImageAssets.h"

#include <benchmark/benchmark.h>

static void getNamedResourceOverTheTable (benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            int size = 0;
            benchmark::DoNotOptimize (BinaryData::getNamedResource (BinaryData::namedResourceList[i], size));
        }
    }

    state.SetItemsProcessed (state.iterations() * BinaryData::namedResourceListSize);
}
BENCHMARK (getNamedResourceOverTheTable);

static void rawDataOverTheTable (benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
            benchmark::DoNotOptimize (RawData (BinaryData::namedResourceList[i]).data);

    state.SetItemsProcessed (state.iterations() * BinaryData::namedResourceListSize);
}
BENCHMARK (rawDataOverTheTable);

static void cachedLogicalImage (benchmark::State& state)
{
    const auto held = getImageFromAssets ("FaderHandle"); // keeps the cache entry alive

    for (auto _ : state)
        benchmark::DoNotOptimize (getImageFromAssets ("FaderHandle"));
}
BENCHMARK (cachedLogicalImage);

static void decodeTunerBackground (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (BinaryData::tuner_bg_jpg, (size_t) BinaryData::tuner_bg_jpgSize));
}
BENCHMARK (decodeTunerBackground)->Unit (benchmark::kMillisecond);
