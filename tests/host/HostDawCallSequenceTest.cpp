#include <gtest/gtest.h>

#include "common/DirectVst3Host.h"
#include "common/HostedEditorTestSupport.h"
#include "settings/SettingsTestSupport.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace test_support;
using namespace Steinberg;

namespace
{
/** The plug-in's editors read and write the settings store: in a temporary home, never the user's. */
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);

constexpr double rate = 48000.0;
constexpr int blockSize = 1024;
constexpr float editorAspect = 1733.0f / 2430.0f; // height over width of the product's skins

/** Plays `signal` on a track's first channel through the plug-in as Ardour 7.3 does: both buses
    arranged stereo and activated, then re-arranged to the track's pins (deactivated around the
    change), then every block with the bus's full two channels in ProcessData whatever was
    agreed: the second input a silent buffer (or the signal again, `onBothInputs`), the second
    output a scratch buffer (or the track's buffer again, `oneOutputBuffer`), the first output the
    track's own buffer (processed in place). Returns the track's channel. */
std::vector<float> playOnArdourTrack (DirectVst3Plugin& plugin, Vst::SpeakerArrangement input, Vst::SpeakerArrangement output,
                                      const std::vector<float>& signal, bool onBothInputs, bool oneOutputBuffer)
{
    auto& processor = *plugin.processor;
    auto& component = *plugin.component;

    Vst::ProcessSetup setup { Vst::kOffline, Vst::kSample32, blockSize, rate };
    EXPECT_EQ (processor.setupProcessing (setup), kResultOk);

    const auto arrange = [&] (Vst::SpeakerArrangement in, Vst::SpeakerArrangement out)
    {
        component.activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component.activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        processor.setBusArrangements (&in, 1, &out, 1); // Ardour does not look at the answer
        component.setActive (true);
        processor.setProcessing (true);
    };

    arrange (Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo);
    processor.setProcessing (false);
    component.setActive (false);
    arrange (input, output);

    std::vector<float> track (blockSize), second (blockSize, 0.0f), scratch (blockSize);
    float* inputs[] { track.data(), second.data() };
    float* outputs[] { track.data(), oneOutputBuffer ? track.data() : scratch.data() };
    Vst::AudioBusBuffers inBus {}, outBus {};
    Vst::ProcessData data {};
    data.processMode = Vst::kOffline;
    data.symbolicSampleSize = Vst::kSample32;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;

    std::vector<float> result;
    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        const auto n = juce::jmin ((size_t) blockSize, signal.size() - start);
        std::fill (track.begin(), track.end(), 0.0f);
        std::copy_n (signal.begin() + (long) start, n, track.begin());
        if (onBothInputs)
            second = track;
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inputs;
        outBus.channelBuffers32 = outputs;
        data.numSamples = (int32) n;

        EXPECT_EQ (processor.process (data), kResultOk);
        EXPECT_EQ (inBus.numChannels, 2) << "the host's ProcessData must come back as it was given";
        result.insert (result.end(), track.begin(), track.begin() + (long) n);
    }

    processor.setProcessing (false);
    component.setActive (false);
    return result;
}

/** What the render tool makes of a file with `signal` on each of its `channels`: as many inputs,
    offline, through JUCE's hosting (buffers as wide as the layout); the first output. The render
    tool asks for two outputs; one output is the same rendering for a mono track. */
std::vector<float> renderToolOutput (const std::vector<float>& signal, int channels, int outputs = 2)
{
    auto plugin = loadBundle (rate, blockSize);
    if (plugin == nullptr)
        return {};
    EXPECT_TRUE (plugin->setBusesLayout (layoutOf (channels, outputs)));
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (rate, blockSize);
    const auto output = render (*plugin, std::vector<std::vector<float>> ((size_t) channels, signal), blockSize);
    plugin->releaseResources();
    return { output.getReadPointer (0), output.getReadPointer (0) + output.getNumSamples() };
}

double rmsOf (const std::vector<float>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}

double rmsOfDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> difference (juce::jmin (a.size(), b.size()));
    for (size_t i = 0; i < difference.size(); ++i)
        difference[i] = a[i] - b[i];
    return rmsOf (difference);
}
} // namespace

TEST (HostDawCallSequence, ATrackPlaysAtTheRenderToolsLevelWhateverPinsArdourGivesThePlugIn)
{
    const auto note = pluckedNote (rate, 24000);
    const auto fromMonoFile = renderToolOutput (note, 1), fromStereoFile = renderToolOutput (note, 2);
    const auto toOneOutput = renderToolOutput (note, 1, 1);
    for (const auto* reference : { &fromMonoFile, &fromStereoFile, &toOneOutput })
    {
        ASSERT_EQ (reference->size(), note.size());
        ASSERT_GT (rmsOf (*reference), 0.01);
    }

    struct Case
    {
        const char* track;
        Vst::SpeakerArrangement input, output;
        bool onBothInputs;
        bool oneOutputBuffer = false;
    };
    const Case cases[] {
        { "mono track, strict I/O (Ardour's default): stereo in, mono out", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono, false },
        { "1 in / 1 out", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, false },
        { "1 in / 2 out", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kStereo, false },
        { "2 in / 2 out, the second input unconnected", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, false },
        { "2 in / 2 out, the guitar on both inputs", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, true },
        { "stereo in, mono out, the track's one buffer passed for both outputs", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono,
          false, true },
        { "1 in / 1 out, the track's one buffer passed for both outputs", Vst::SpeakerArr::kMono, Vst::SpeakerArr::kMono, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.track);
        CountingComponentHandler handler;
        auto plugin = DirectVst3Plugin::load (&handler);
        ASSERT_NE (plugin, nullptr);

        const auto played = playOnArdourTrack (*plugin, c.input, c.output, note, c.onBothInputs, c.oneOutputBuffer);
        // One output carries the chain itself: the centre of the render tool's pan, unpanned.
        const auto& reference = c.output == Vst::SpeakerArr::kMono ? toOneOutput : c.onBothInputs ? fromStereoFile : fromMonoFile;
        ASSERT_EQ (played.size(), reference.size());

        const auto levelDifferenceDb = 20.0 * std::log10 (juce::jmax (1.0e-9, rmsOf (played)) / rmsOf (reference));
        EXPECT_NEAR (levelDifferenceDb, 0.0, 0.01);
        // The same sound, not just the same level: what differs lies 60 dB below it.
        EXPECT_LT (rmsOfDifference (played, reference), 0.001 * rmsOf (reference));
    }
}

//==============================================================================
namespace
{
/** The host's run loop, as a Linux host gives it to its plug-in views: the plug-in registers its
    file descriptors and timers here, and the host calls them back from its own loop. */
class HostRunLoop : public Linux::IRunLoop
{
public:
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.handler == handler; }), handlers.end());
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        timers.push_back ({ handler, (int) milliseconds, juce::Time::getMillisecondCounter() });
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; }), timers.end());
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }

    size_t registeredDescriptors() const { return handlers.size(); }

    /** Runs until `done` holds, for `limitMilliseconds` at most; returns whether it held. */
    template <typename Condition>
    bool runUntil (Condition&& done, int limitMilliseconds = 8000)
    {
        for (int waited = 0; waited < limitMilliseconds; waited += 50)
        {
            if (done())
                return true;
            run (50);
        }
        return done();
    }

    /** Serves readable descriptors and due timers for about `milliseconds`. */
    void run (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            std::vector<pollfd> fds;
            for (auto& h : handlers)
                fds.push_back ({ h.fd, POLLIN, 0 });
            ::poll (fds.data(), fds.size(), 5);

            const auto ready = handlers; // a callback may change the registrations
            for (size_t i = 0; i < fds.size() && i < ready.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    ready[i].handler->onFDIsSet (ready[i].fd);

            for (auto& t : timers)
                if (juce::Time::getMillisecondCounter() - t.last >= (juce::uint32) t.interval)
                {
                    t.last = juce::Time::getMillisecondCounter();
                    t.handler->onTimer();
                }
        }
    }

private:
    struct Registration
    {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        int interval;
        juce::uint32 last;
    };
    std::vector<Registration> handlers;
    std::vector<Timer> timers;
};

/** One editor of a plug-in, embedded in a window of the host's own on a shared run loop. */
class HostedView : public IPlugFrame
{
public:
    HostedView (::Display* d, DirectVst3Plugin& plugin, HostRunLoop& loop, int x, int y)
        : display (d), runLoop (loop)
    {
        view = plugin.controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return;

        ViewRect size {};
        view->getSize (&size);
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), x, y, (unsigned) size.getWidth(),
                                      (unsigned) size.getHeight(), 0, 0, hostBackground);
        XMapWindow (display, window);
        XSync (display, False);
        view->setFrame (this);
        attached = view->attached ((void*) (uintptr_t) window, kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    virtual ~HostedView() { close(); }

    void close()
    {
        if (view != nullptr)
        {
            if (attached)
                view->removed();
            view->setFrame (nullptr);
            view->release();
            view = nullptr;
        }
        if (window != 0)
        {
            XDestroyWindow (display, window);
            XSync (display, False);
            window = 0;
        }
    }

    /** The host resizes its window and tells the view, as after a window manager's resize. */
    void resizeTo (int width, int height)
    {
        XResizeWindow (display, window, (unsigned) width, (unsigned) height);
        XSync (display, False);
        ViewRect rect (0, 0, width, height);
        view->onSize (&rect);
    }

    ViewRect viewSize() const
    {
        ViewRect size {};
        view->getSize (&size);
        return size;
    }

    /** A checksum of what the screen shows in an area given as fractions of the view's size. */
    juce::uint64 pixelsIn (float xFraction, float yFraction, float widthFraction, float heightFraction) const
    {
        raise();
        const auto size = viewSize();
        int rootX = 0, rootY = 0;
        ::Window child {};
        XTranslateCoordinates (display, window, DefaultRootWindow (display), (int) (xFraction * (float) size.getWidth()),
                               (int) (yFraction * (float) size.getHeight()), &rootX, &rootY, &child);
        const auto width = (unsigned) (widthFraction * (float) size.getWidth()), height = (unsigned) (heightFraction * (float) size.getHeight());
        auto* image = XGetImage (display, DefaultRootWindow (display), rootX, rootY, width, height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 0;

        juce::uint64 sum = 0;
        for (unsigned j = 0; j < height; ++j)
            for (unsigned i = 0; i < width; ++i)
                sum = sum * 31 + (XGetPixel (image, (int) i, (int) j) & 0xffffff);
        XDestroyImage (image);
        return sum;
    }

    bool isPainted() const
    {
        const auto size = viewSize();
        return unpaintedShare (0, 0, size.getWidth(), size.getHeight()) < 0.5;
    }

    /** The suite's other tests open windows on the same display, at the same corner: what is
        read from the screen and clicked there must be this window's. */
    void raise() const
    {
        XRaiseWindow (display, window);
        XSync (display, False);
    }

    /** A user's click at a point given as fractions of the view's size. */
    void clickAt (float xFraction, float yFraction) const
    {
        raise();
        const auto size = viewSize();
        int rootX = 0, rootY = 0;
        ::Window child {};
        XTranslateCoordinates (display, window, DefaultRootWindow (display), (int) (xFraction * (float) size.getWidth()),
                               (int) (yFraction * (float) size.getHeight()), &rootX, &rootY, &child);
        XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, 10);
        XTestFakeButtonEvent (display, 1, False, 10);
        XFlush (display);
    }

    /** The share of the area's pixels (of those on the screen) that show the host's own
        background or plain black: nothing drawn there. */
    double unpaintedShare (int x, int y, int width, int height) const
    {
        raise();
        int rootX = 0, rootY = 0;
        ::Window child {};
        XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
        width = juce::jmin (width, DisplayWidth (display, DefaultScreen (display)) - rootX);
        height = juce::jmin (height, DisplayHeight (display, DefaultScreen (display)) - rootY);
        auto* image = width > 0 && height > 0 ? XGetImage (display, DefaultRootWindow (display), rootX, rootY, (unsigned) width,
                                                           (unsigned) height, AllPlanes, ZPixmap)
                                              : nullptr;
        if (image == nullptr)
            return 1.0;

        int unpainted = 0;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
            {
                const auto pixel = XGetPixel (image, i, j) & 0xffffff;
                unpainted += pixel == hostBackground || pixel == 0 ? 1 : 0;
            }
        XDestroyImage (image);
        return unpainted / (double) (width * height);
    }

    tresult PLUGIN_API resizeView (IPlugView* resized, ViewRect* rect) override
    {
        ++resizeRequests;
        XResizeWindow (display, window, (unsigned) rect->getWidth(), (unsigned) rect->getHeight());
        XSync (display, False);
        return resized->onSize (rect);
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = &runLoop;
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }

    IPlugView* view = nullptr;
    bool attached = false;
    /** The sizes the plug-in asked its host window for. */
    int resizeRequests = 0;
    static constexpr unsigned long hostBackground = 0xff00ff;

private:
    ::Display* display;
    HostRunLoop& runLoop;
    ::Window window = 0;
};

struct DisplayConnection
{
    DisplayConnection() : display (prepareDisplayForEditors() ? XOpenDisplay (nullptr) : nullptr) {}
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    ::Display* display;
};
} // namespace

TEST (HostDawCallSequence, ClosingOneEditorForGoodLeavesTheOtherEditorOnTheSameRunLoopWorking)
{
    DisplayConnection x;
    if (x.display == nullptr)
        GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

    CountingComponentHandler handlerA, handlerB;
    auto pluginA = DirectVst3Plugin::load (&handlerA);
    auto pluginB = DirectVst3Plugin::load (&handlerB);
    ASSERT_NE (pluginA, nullptr);
    ASSERT_NE (pluginB, nullptr);

    HostRunLoop loop;
    // The second window opens over the first, at the screen's corner, where it can grow.
    HostedView a (x.display, *pluginA, loop, 200, 300), b (x.display, *pluginB, loop, 0, 0);
    ASSERT_TRUE (a.attached && b.attached);
    ASSERT_TRUE (loop.runUntil ([&] { return b.isPainted(); })) << "the editor never painted";
    ASSERT_GT (loop.registeredDescriptors(), 0u) << "the plug-in serves its messages from the host's run loop";
    const auto before = b.viewSize();

    // One instance's editor goes for good (the track switched to generic controls).
    a.close();
    pluginA.reset();
    loop.run (200);
    EXPECT_GT (loop.registeredDescriptors(), 0u) << "the other editor's registration on the shared run loop is gone";

    // The other editor still paints: enlarged, its new area is drawn.
    const int w = before.getWidth() + 200, h = (int) (editorAspect * (float) w);
    b.resizeTo (w, h);
    EXPECT_TRUE (loop.runUntil ([&] { return b.unpaintedShare (before.getWidth(), 0, 200, h) < 0.5; }))
        << "the new area was never painted";
}

namespace
{
/** One instance with its editor open in a host window at the screen's corner, served by the
    host's run loop. */
class HostDawEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (x.display == nullptr)
            GTEST_SKIP() << "needs an X display (the test script runs the suite under Xvfb)";

        plugin = DirectVst3Plugin::load (&handler);
        ASSERT_NE (plugin, nullptr);
        view = std::make_unique<HostedView> (x.display, *plugin, loop, 0, 0);
        ASSERT_TRUE (view->attached);
        ASSERT_TRUE (loop.runUntil ([this] { return view->isPainted(); })) << "the editor never painted";
    }

    DisplayConnection x;
    CountingComponentHandler handler;
    std::unique_ptr<DirectVst3Plugin> plugin;
    HostRunLoop loop;
    std::unique_ptr<HostedView> view; // closed before its plug-in goes
};
} // namespace

TEST_F (HostDawEditor, AWindowManagersResizeShowsTheWholeEditorCentredInTheWindowAndAsksForNothing)
{
    // Ardour hands the editor whatever area the window manager made (a maximised window, say) and
    // keeps its window at that size: the editor takes the whole area, itself centred on its own
    // background, and asks for no other size, which the host could not give while the window
    // manager holds the window.
    struct Case
    {
        const char* area;
        int width, height;
    };
    for (const auto& c : { Case { "wider", 1300, 600 }, Case { "taller", 700, 800 }, Case { "of its own shape", 1000, 713 },
                           Case { "maximised", 1920, 1025 } })
    {
        SCOPED_TRACE (c.area);
        view->resizeRequests = 0;
        view->resizeTo (c.width, c.height);
        loop.run (300);

        EXPECT_EQ (view->resizeRequests, 0);
        const auto size = view->viewSize(); // the editor's own size
        EXPECT_LE (size.getWidth(), c.width);
        EXPECT_LE (size.getHeight(), c.height);
        EXPECT_NEAR ((double) size.getHeight() / size.getWidth(), editorAspect, 0.005);
        EXPECT_TRUE (size.getWidth() >= c.width - 1 || size.getHeight() >= c.height - 1) << "it fills the area one way";
        EXPECT_TRUE (loop.runUntil ([&] { return view->unpaintedShare (0, 0, c.width, c.height) < 0.05; }))
            << "black or the host's background shows in " << 100.0 * view->unpaintedShare (0, 0, c.width, c.height) << " % of the window";
    }
}

TEST_F (HostDawEditor, ACabinetChosenInTheEditorMarksTheProjectModified)
{
    const auto editsBefore = handler.edits.load();
    ASSERT_EQ (handler.dirtyMarks.load(), 0) << "opening the editor is no change";

    // The cabinet button on the control strip opens the cabinet menu over the grille; its second
    // row is the second cabinet.
    loop.run (1000);
    const auto menuArea = [this] { return view->pixelsIn (0.4f, 0.62f, 0.3f, 0.3f); };
    const auto grille = menuArea();
    view->clickAt (0.905f, 0.9595f);
    ASSERT_TRUE (loop.runUntil ([&] { return menuArea() != grille; })) << "no cabinet menu";

    // On a loaded machine the menu can still be drawing itself in when the click comes: the
    // click is given again while the menu stays open and the host has heard nothing.
    auto shown = menuArea();
    loop.runUntil ([&] {
        const auto now = menuArea();
        return std::exchange (shown, now) == now;
    });
    for (int attempt = 0; attempt < 3 && handler.dirtyMarks.load() == 0 && menuArea() != grille; ++attempt)
    {
        view->clickAt (0.635f, 0.721f);
        loop.runUntil ([&] { return handler.dirtyMarks.load() >= 1; }, 3000);
    }

    EXPECT_TRUE (loop.runUntil ([&] { return handler.dirtyMarks.load() >= 1; })) << "the host never heard of the new cabinet";
    EXPECT_EQ (handler.edits.load(), editsBefore) << "no parameter changed";
}
