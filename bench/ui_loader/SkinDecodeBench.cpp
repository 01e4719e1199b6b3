// How long building a skin takes, decoding its images cold (the process-wide image cache
// emptied before each build) and warm (every image already decoded, as for a second editor).
// Reads the build's assets.pak beside this program, or the folder in TONEWICK_SKIN_DIR.
//   build/bench/ui_loader/SkinDecodeBench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include "Tonewick_core/skin/SkinWidgetFactories.h"
#include "kx_ui_loader/components/BuiltInFactories.h"
#include "kx_ui_loader/hover/HoverFrameButton.h"
#include "kx_ui_loader/loader/FileAssetImageLoader.h"
#include "kx_ui_loader/loader/PackedAssetImageLoader.h"
#include "kx_ui_loader/loader/UILoader.h"
#include "nimbleworks/packedassets/DefaultSource.h"

#include <mutex>
#include <set>

using namespace KorvaneDigital::UILoading;

namespace
{
/** Passes every lookup on and adds up the decoded size of each distinct image. */
class MeasuringLoader : public ImageLoader
{
public:
    // Holds only a reference, so the inner loader must outlive this one.
    explicit MeasuringLoader (ImageLoader& inner) : source (inner) {}

    juce::Image loadImageByFilename (const juce::String& fileName) const override { return count (fileName, source.loadImageByFilename (fileName)); }

    std::vector<juce::Image> loadImageSequenceFromFilenames (const std::vector<juce::String>& names) const override
    {
        auto images = source.loadImageSequenceFromFilenames (names);
        // Pairs image i with name i, so the inner loader must return the images in the order of
        // the names, and no more images than names.
        for (size_t i = 0; i < images.size(); ++i)
            count (names[i], images[i]);
        return images;
    }

    juce::String getStringFromAsset (const juce::String& fileName) const override { return source.getStringFromAsset (fileName); }

    double decodedBytes() const
    {
        const std::scoped_lock guard (lock);
        return bytes;
    }

private:
    // Returns the image unchanged. An invalid image is neither counted nor remembered, since the
    // test stops before the insert; a name seen before adds nothing. The size is taken as four
    // bytes a pixel whatever the image's real format: 200 x 100 adds 80000 bytes.
    juce::Image count (const juce::String& name, juce::Image image) const
    {
        // One lock over both the set and the sum, so a name is entered and its bytes added as one
        // step.
        const std::scoped_lock guard (lock);
        if (image.isValid() && seen.insert (name).second)
            bytes += (double) image.getWidth() * image.getHeight() * 4.0;
        return image;
    }

    ImageLoader& source;
    // Mutable because the loader's lookups are const, yet each image lookup updates the tally.
    mutable std::mutex lock;
    mutable std::set<juce::String> seen;
    mutable double bytes = 0.0;
};

std::unique_ptr<ImageLoader> makeSkinSource()
{
    // A variable that is unset or empty falls through to the packed assets.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("TONEWICK_SKIN_DIR", {}); folder.isNotEmpty())
        return std::make_unique<FileAssetImageLoader> (juce::File (folder));

    return std::make_unique<PackedAssetImageLoader> (nw::packedassets::createDefaultSource());
}

void registerProductFactories (UILoader& loader)
{
    auto& registry = loader.getFactoryRegistry();
    registry.registerFactory<TwoPositionSwitchKnobFactory> ("SWITCH", UILoader::rasterImageType);
    // One factory class under two type names; only the orientation argument differs.
    registry.registerFactory<DragToggleSwitchKnobFactory> ("DRAG_SWITCH", UILoader::rasterImageType, DragToggleSwitchKnobFactory::vertical);
    registry.registerFactory<DragToggleSwitchKnobFactory> ("DRAG_SWITCH_H", UILoader::rasterImageType, DragToggleSwitchKnobFactory::horizontal);
    registry.registerFactory<SwitchFactory> ("TOGGLE", UILoader::rasterImageType);
    registry.registerFactory<LampFactory> ("LAMP", UILoader::rasterImageType);
    registry.registerFactory<HoverFrameButtonFactory> ("HOOVERABLE", UILoader::rasterImageType);
    registry.registerFactory<LedButtonFactory> ("LEDBTN", UILoader::rasterImageType);
    registry.registerFactory<LabelSwitchFactory> ("LABEL", UILoader::rasterImageType);
}

void buildSkin (benchmark::State& state, const char* layout, bool cold)
{
    auto source = makeSkinSource();

    // Checked before the loop, so a missing layout is reported as an error and not timed as a very
    // quick build.
    if (source->getStringFromAsset (layout).isEmpty())
        return state.SkipWithError ((juce::String ("no ") + layout + " in the skin").toRawUTF8());

    double bytes = 0.0;
    int components = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        // Drops only images that nothing else still refers to. The previous build's components are
        // gone by now, as they were local to the last pass of the loop.
        if (cold)
            juce::ImageCache::releaseUnusedImages();
        // New for each pass, so the total covers one build and not the sum of all passes.
        MeasuringLoader measuring (*source);
        juce::Component parent;
        state.ResumeTiming();

        // Declared after the parent and the measuring loader, so it is destroyed before both of
        // them.
        UILoader loader (parent, measuring);
        registerProductFactories (loader);
        loader.loadUI (layout);

        state.PauseTiming();
        // Overwritten on each pass: the counters show the last build.
        bytes = measuring.decodedBytes();
        components = loader.getNumComponents();
        // The clock runs again before the scope closes, so tearing down the loader and the parent
        // is part of the measured time.
        state.ResumeTiming();
    }

    state.counters["decodedMB"] = bytes / (1024.0 * 1024.0);
    state.counters["components"] = components;
}
} // namespace

// The fixed iteration count keeps the library from choosing its own number of builds.
BENCHMARK_CAPTURE (buildSkin, mainCold, "metadata.xml", true)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_CAPTURE (buildSkin, mainWarm, "metadata.xml", false)->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK_CAPTURE (buildSkin, effectsCold, "metadata-fx.xml", true)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK_CAPTURE (buildSkin, effectsWarm, "metadata-fx.xml", false)->Unit (benchmark::kMillisecond)->Iterations (20);
