#include <gtest/gtest.h>

#include "common/DirectVst3Host.h"
#include "common/HostRunLoop.h"
#include "common/HostedEditorTestSupport.h"
#include "settings/SettingsTestSupport.h"
#include "wrapper_private_data/WrapperPrivateData.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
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

    /** A test's other window can lie over this one, at the same corner: what is read from the
        screen and clicked there must be this window's. */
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

//==============================================================================
namespace
{
/** The host's side as Ardour 7.3 has it around a preset load: its lock held while it loads, and
    taken again by every call the plug-in makes back from another thread. It keeps its own copy
    of every value: a values-changed restart that finds a value other than its copy reports a
    change to the user, as an edit does (Ardour's VST3PI::update_shadow_data), and marks the
    preset modified once the load is over. */
class ArdourLikeHandler : public CountingComponentHandler
{
public:
    std::atomic<int> beginEdits { 0 }, endEdits { 0 }, valueRestarts { 0 }, valuesChangedByRestarts { 0 };

    void attach (Vst::IEditController& c)
    {
        const std::lock_guard<std::mutex> held (lock);
        controller = &c;
        readValues();
    }

    /** A preset load as Ardour 7.3's VST3PI::load_state makes it, under the host's lock: the
        component's state, then the controller's from the same stream; when the controller does
        not say it is in step, the component's state read back and handed to the controller; when
        in step, the values read at once. What came before the load's end is the preset. */
    template <typename Stream>
    void loadPreset (Vst::IComponent& component, Stream&& stream, const std::function<void()>& alsoUnderTheLock = {})
    {
        const std::lock_guard<std::mutex> held (lock);
        EXPECT_EQ (component.setState (&stream), kResultTrue);
        stream.seek (0, IBStream::kIBSeekSet, nullptr);
        auto synced = controller->setComponentState (&stream) == kResultOk;
        if (! synced)
        {
            BytesStream readBack;
            EXPECT_EQ (component.getState (&readBack), kResultOk);
            readBack.seek (0, IBStream::kIBSeekSet, nullptr);
            synced = controller->setComponentState (&readBack) == kResultOk;
        }
        if (synced)
            readValues();
        if (alsoUnderTheLock)
            alsoUnderTheLock();

        edits = restarts = dirtyMarks = beginEdits = endEdits = valueRestarts = valuesChangedByRestarts = 0;
    }

    bool copyIsCurrent()
    {
        const std::lock_guard<std::mutex> held (lock);
        for (const auto& [id, value] : values)
            if (value != (float) controller->getParamNormalized (id))
                return false;
        return ! values.empty();
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override
    {
        const std::lock_guard<std::mutex> held (lock);
        ++beginEdits;
        return kResultOk;
    }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        const std::lock_guard<std::mutex> held (lock);
        values[id] = (float) value;
        return CountingComponentHandler::performEdit (id, value);
    }
    tresult PLUGIN_API endEdit (Vst::ParamID) override
    {
        const std::lock_guard<std::mutex> held (lock);
        ++endEdits;
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        const std::lock_guard<std::mutex> held (lock);
        if ((flags & Vst::kParamValuesChanged) != 0 && controller != nullptr)
        {
            ++valueRestarts;
            for (auto& [id, value] : values)
            {
                const auto now = controller->getParamNormalized (id);
                if (value != now)
                {
                    ++valuesChangedByRestarts;
                    value = (float) now;
                }
            }
        }
        return CountingComponentHandler::restartComponent (flags);
    }
    tresult PLUGIN_API setDirty (TBool state) override
    {
        const std::lock_guard<std::mutex> held (lock);
        return CountingComponentHandler::setDirty (state);
    }

private:
    void readValues()
    {
        values.clear();
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kCanAutomate) != 0)
                values[info.id] = (float) controller->getParamNormalized (info.id);
        }
    }

    std::mutex lock;
    Vst::IEditController* controller = nullptr;
    std::map<Vst::ParamID, float> values;
};

juce::MemoryBlock componentStateOf (DirectVst3Plugin& plugin)
{
    BytesStream stream;
    EXPECT_EQ (plugin.component->getState (&stream), kResultOk);
    return stream.bytes;
}

/** A preset as the host saved it: the plug-in's part with the output level, the amplifier's gain,
    the quality and the cabinet set, then the wrapper's trailer as it was. */
juce::MemoryBlock presetFrom (const juce::MemoryBlock& componentState, double outputDb, double ampGain, bool ultraQuality, int cabinet)
{
    const auto layout = wrapper_private_data::locate (componentState.getData(), componentState.getSize());
    const auto* bytes = static_cast<const char*> (componentState.getData());
    auto xml = xmlOf (juce::MemoryBlock (bytes, layout.pluginStateSize));
    EXPECT_NE (xml, nullptr);
    if (xml == nullptr)
        return {};

    if (auto* params = xml->getChildByName ("PARAMETERS"))
        for (auto* param : params->getChildIterator())
        {
            if (param->getStringAttribute ("id") == "Output-Volume")
                param->setAttribute ("value", outputDb);
            if (param->getStringAttribute ("id") == "Amp-Gain")
                param->setAttribute ("value", ampGain);
        }
    xml->setAttribute ("ultraQualityOn", ultraQuality ? 1 : 0);
    xml->setAttribute ("cabIrValue", cabinet);

    auto preset = binaryOf (*xml);
    preset.append (bytes + layout.pluginStateSize, componentState.getSize() - layout.pluginStateSize);
    return preset;
}

/** Returns how long an Ardour-like preset load held the host. */
double loadPresetAsArdour (DirectVst3Plugin& plugin, ArdourLikeHandler& handler, const juce::MemoryBlock& preset,
                           const std::function<void()>& alsoUnderTheLock = {})
{
    const auto start = std::chrono::steady_clock::now();
    BytesStream stream (preset);
    handler.loadPreset (*plugin.component, stream, alsoUnderTheLock);
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

/** Lets the plug-in's message thread deliver what it posted; returns once `quiet` has held for
    `quietMilliseconds` (or after 3 s). */
template <typename Condition>
void settle (Condition&& quiet, int quietMilliseconds = 300)
{
    int heldFor = 0;
    for (int waited = 0; waited < 3000 && heldFor < quietMilliseconds; waited += 10)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        heldFor = quiet() ? heldFor + 10 : 0;
    }
}

/** An instance as Ardour holds it: its handler attached, the state it started with kept, and
    what its start posted delivered. */
struct ArdourLikeInstance
{
    ArdourLikeInstance()
    {
        if (plugin == nullptr)
            return;

        handler.attach (*plugin->controller);
        initial = componentStateOf (*plugin);
        settle ([] { return true; });
    }

    ArdourLikeHandler handler;
    std::unique_ptr<DirectVst3Plugin> plugin = DirectVst3Plugin::load (&handler);
    juce::MemoryBlock initial;
};
} // namespace

// The plug-in's message thread (its own while no editor is open) calls the host back after a load,
// and Ardour holds that call on the lock it holds around the load: nothing the host calls under
// that lock may wait for the message thread then. Ardour's load itself (which reads the state
// back), and the other calls that edit the graph from the host's thread, each made under the lock
// while the message thread is held there. Each load used to wait a full second.
TEST (HostDawCallSequence, PresetLoadsNeverWaitForAMessageThreadTheHostHolds)
{
    ArdourLikeInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    auto& [handler, plugin, initial] = instance;

    auto& component = *plugin->component;
    auto& processor = *plugin->processor;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
    ASSERT_EQ (processor.setupProcessing (setup), kResultOk);

    struct Case
    {
        const char* what;
        std::function<void()> alsoUnderTheLock;
    };
    const Case cases[] {
        { "the load alone", {} },
        { "the state saved again", [&] { BytesStream saved; component.getState (&saved); } },
        { "deactivated and activated (release, prepare)", [&] { component.setActive (false); component.setActive (true); } },
        { "the processing set up again", [&] { component.setActive (false); processor.setupProcessing (setup); } },
    };

    const juce::MemoryBlock presets[] { presetFrom (initial, -6.0, 3.0, false, 2), presetFrom (initial, -3.0, 7.0, true, 1) };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<double> times;
        for (int load = 0; load < 4; ++load)
            times.push_back (loadPresetAsArdour (*plugin, handler, presets[load % 2], c.alsoUnderTheLock));

        std::cout << c.what << ": the host was held (ms)";
        for (auto t : times)
            std::cout << " " << juce::roundToInt (t);
        std::cout << std::endl;

        // Half the lock's safety net: a loaded machine's slow activation is no fault, a wait is.
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_LT (times[i], 500.0) << "load " << i << " held the host " << times[i] << " ms";

        // Whatever waited, the host's copy of the values is the last preset's.
        settle ([&] { return handler.copyIsCurrent(); });
        EXPECT_TRUE (handler.copyIsCurrent());
    }
    component.setActive (false);
}

// After a preset load the host must see the preset unmodified: the new values reach it as a
// values-changed restart, never as edits or a dirty mark, also from what the load posts for later.
TEST (HostDawCallSequence, APresetLoadReachesTheHostAsNewValuesNeverAsEdits)
{
    ArdourLikeInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    auto& [handler, plugin, initial] = instance;

    struct Case
    {
        const char* what;
        juce::MemoryBlock preset;
    };
    const Case cases[] {
        { "the output, the gain, the quality and the cabinet changed", presetFrom (initial, -6.0, 3.0, false, 2) },
        { "back again", presetFrom (initial, -3.0, 7.0, true, 1) },
        { "the same again", presetFrom (initial, -3.0, 7.0, true, 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadPresetAsArdour (*plugin, handler, c.preset);
        // What the load posted for later is delivered, then nothing more comes.
        settle ([] { return true; }, 700);

        EXPECT_EQ (handler.edits.load(), 0) << "performEdit marks the preset modified";
        EXPECT_EQ (handler.beginEdits.load(), 0);
        EXPECT_EQ (handler.endEdits.load(), 0);
        EXPECT_EQ (handler.dirtyMarks.load(), 0) << "setDirty marks the preset modified";
        EXPECT_EQ (handler.valuesChangedByRestarts.load(), 0) << "values the host first hears of after the load mark the preset modified";
        EXPECT_TRUE (handler.copyIsCurrent()) << "the host's values are not the preset's";
    }
}
