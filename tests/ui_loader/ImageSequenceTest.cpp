#include <gtest/gtest.h>

#include "kx_ui_loader/loader/ImageDecodePool.h"
#include "kx_ui_loader/loader/ImageLoader.h"
#include "ui_loader/SkinTestSupport.h"

#include <mutex>
#include <set>
#include <thread>

using namespace KorvaneDigital::UILoading;

namespace
{
/** Serves a solid frame for every name and notes the threads that decoded them. */
class ThreadRecordingLoader : public ImageLoader
{
public:
    juce::Image loadImageByFilename (const juce::String&) const override
    {
        const std::scoped_lock guard (lock);
        threads.insert (std::this_thread::get_id());
        return SkinTest::solidImage (juce::Colours::red, 2, 2);
    }

    juce::String getStringFromAsset (const juce::String&) const override { return {}; }

    bool decodedOnlyOn (std::thread::id id) const { return threads.size() == 1 && threads.count (id) == 1; }
    bool decodedOn (std::thread::id id) const { return threads.count (id) == 1; }

    mutable std::mutex lock;
    mutable std::set<std::thread::id> threads;

protected:
    ImageDecodePool* getDecodePool() const override { return &ImageDecodePool::forCompiledInResources(); }
};

int countThreadsNamed (const juce::String& name)
{
    int count = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;
    return count;
}
} // namespace

// Up to ten frames decode on the calling thread; eleven go to the worker pool.
TEST (ImageSequence, ElevenFramesDecodeInParallelTenSerially)
{
    const auto caller = std::this_thread::get_id();

    ThreadRecordingLoader ten;
    EXPECT_EQ (ten.loadImageSequence ("f_", 10, ".png").size(), 10u);
    EXPECT_TRUE (ten.decodedOnlyOn (caller));

    ThreadRecordingLoader eleven;
    const auto frames = eleven.loadImageSequence ("f_", 11, ".png");
    EXPECT_EQ (frames.size(), 11u);
    EXPECT_EQ (ImageLoader::countValid (frames), 11);
    EXPECT_FALSE (eleven.decodedOn (caller));
}

// A host that scans plug-ins loads the library without building a skin: the pool's threads
// start with the first long sequence, not before. (ctest runs each case in a process of its own.)
TEST (ImageSequence, WorkerThreadsStartOnFirstUse)
{
    const juce::String poolThreadName = ImageDecodePool::compiledInThreadName;

    if (countThreadsNamed (poolThreadName) > 0)
        GTEST_SKIP() << "an earlier case in this process has used the pool";

    ThreadRecordingLoader loader;
    EXPECT_EQ (countThreadsNamed (poolThreadName), 0);
    loader.loadImageSequence ("f_", 3, ".png");
    EXPECT_EQ (countThreadsNamed (poolThreadName), 0);

    loader.loadImageSequence ("f_", 11, ".png");
    EXPECT_GT (countThreadsNamed (poolThreadName), 0);
}

// Several callers share one pool; each waits for its own frames.
TEST (ImageSequence, ConcurrentCallersEachGetTheirWholeStrip)
{
    ThreadRecordingLoader loader;
    std::vector<std::thread> callers;
    std::atomic<int> complete { 0 };

    for (int i = 0; i < 4; ++i)
        callers.emplace_back ([&] {
            for (int round = 0; round < 20; ++round)
                if (ImageLoader::countValid (loader.loadImageSequence ("f_", 25, ".png")) == 25)
                    ++complete;
        });

    for (auto& caller : callers)
        caller.join();

    EXPECT_EQ (complete.load(), 80);
}
