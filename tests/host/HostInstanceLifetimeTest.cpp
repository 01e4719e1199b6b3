#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "common/HostRunLoop.h"
#include "common/StereoProcessBlock.h"
#include "settings/SettingsTestSupport.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

using namespace Steinberg;
using test_support::HostRunLoop;

/*  What an instance leaves behind when a host removes it and goes on. Ardour 7 creates, connects
    and ends an instance in its own order (both halves connected to proxies of the host, which
    pass the messages on; an editor view made and released whenever the mixer strip asks whether
    there is one; the controller released before the audio half; the library kept loaded), and
    keeps working for as long as the user likes: nothing of a removed instance may run, or touch
    memory, after it has gone. Under AddressSanitizer (the sanitizer jobs of the test script) an
    access to freed memory ends the run with its stack; without it, the checks below still see the
    threads a removed instance leaves running. */

namespace
{
[[maybe_unused]] auto* const temporaryHome = ::testing::AddGlobalTestEnvironment (new TemporaryHomeEnvironment);

template <typename Interface, typename Object>
tresult answer (const TUID iid, void** obj, Object* object)
{
    if (FUnknownPrivate::iidEqual (iid, Interface::iid))
    {
        *obj = static_cast<Interface*> (object);
        return kResultOk;
    }
    return kNoInterface;
}

/** An object the host makes for the plug-in, which releases it: counted, and deleted with the
    last reference. */
template <typename Object, typename Interface>
class RefCounted : public Interface
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (answer<Interface> (iid, obj, this) == kResultOk || answer<FUnknown> (iid, obj, this) == kResultOk)
            return (addRef(), kResultOk);
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete static_cast<Object*> (this);
        return (uint32) left;
    }

private:
    std::atomic<int> references { 1 };
};

//==============================================================================
class HostAttributes : public RefCounted<HostAttributes, Vst::IAttributeList>
{
public:
    tresult PLUGIN_API setInt (AttrID id, int64 value) override { ints[id] = value; return kResultOk; }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override
    {
        const auto found = ints.find (id);
        if (found == ints.end())
            return kResultFalse;
        value = found->second;
        return kResultTrue;
    }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kNotImplemented; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kNotImplemented; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kNotImplemented; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    std::map<std::string, int64> ints;
};

class HostMessage : public RefCounted<HostMessage, Vst::IMessage>
{
public:
    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes; }

private:
    friend class RefCounted<HostMessage, Vst::IMessage>;
    ~HostMessage() { attributes->release(); }

    std::string id;
    HostAttributes* attributes = new HostAttributes();
};

/** The host context every instance is initialised with; it makes the messages the plug-in's two
    halves send each other through the host. */
class HostApplication : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t text[] = u"Lifetime host";
        std::memcpy (name, text, sizeof (text));
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID cid, TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual (iid, Vst::IMessage::iid))
        {
            *obj = static_cast<Vst::IMessage*> (new HostMessage());
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual (iid, Vst::IAttributeList::iid))
        {
            *obj = static_cast<Vst::IAttributeList*> (new HostAttributes());
            return kResultOk;
        }
        *obj = nullptr;
        return kResultFalse;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (answer<Vst::IHostApplication> (iid, obj, this) == kResultOk || answer<FUnknown> (iid, obj, this) == kResultOk)
            return kResultOk;
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }
};

//==============================================================================
/** The bundle's library, opened once and kept open while instances come and go, as a DAW keeps a
    plug-in's module for its whole session. */
class BundleLibrary
{
public:
    explicit BundleLibrary (const juce::File& bundle)
    {
        const auto library = bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
        entered = entry != nullptr && entry (handle);
        if (entered && getFactory != nullptr)
            factory = getFactory();
    }

    ~BundleLibrary()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    IPluginFactory* factory = nullptr;

private:
    void* handle = nullptr;
    bool entered = false;
};

/** One instance as Ardour 7 holds it: each half is connected to a proxy of the host's that passes
    its messages to the other; the host is the component handler, and answers for its run loop
    while an editor is shown; the end is Ardour's (processing stopped, disconnected, then the
    controller terminated and released, then the audio half). */
class ArdourStyleInstance : public Vst::IComponentHandler,
                            public IPlugFrame
{
public:
    ArdourStyleInstance (IPluginFactory& factoryIn, HostApplication& hostIn, HostRunLoop& loopIn)
        : factory (factoryIn), host (hostIn), runLoop (loopIn)
    {
        factory.addRef();
        for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
        {
            PClassInfo info {};
            if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory.createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
        }
        if (component == nullptr || component->initialize (&host) != kResultOk)
            return;

        TUID controllerId {};
        if (component->getControllerClassId (controllerId) != kResultTrue
            || factory.createInstance (controllerId, Vst::IEditController::iid, (void**) &controller) != kResultTrue
            || controller == nullptr || controller->initialize (&host) != kResultOk)
            return;

        controller->setComponentHandler (this);
        component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor);
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentConnection);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerConnection);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            toController.peer = controllerConnection;
            toComponent.peer = componentConnection;
            componentConnection->connect (&toController);
            controllerConnection->connect (&toComponent);
        }
    }

    virtual ~ArdourStyleInstance()
    {
        closeEditor();
        if (processing)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        if (processor != nullptr)
            processor->release();
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (&toController);
            controllerConnection->disconnect (&toComponent);
        }
        for (auto* connection : { componentConnection, controllerConnection })
            if (connection != nullptr)
                connection->release();

        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        factory.release();
    }

    bool isReady() const { return processor != nullptr && controller != nullptr; }

    /** Plays `blocks` blocks of a plucked signal, stereo, at 48 kHz. */
    void play (int blocks)
    {
        constexpr int blockSize = 256;
        if (! processing)
        {
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
            processor->setupProcessing (setup);
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
            component->setActive (true);
            processor->setProcessing (true);
            processing = true;
        }

        test_support::StereoProcessBlock block (blockSize);

        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
                block.left[(size_t) i] = block.right[(size_t) i] = 0.3f * std::sin (0.05f * (float) (b * blockSize + i)) * std::exp (-0.0005f * (float) i);
            processor->process (block.data);
        }
    }

    /** What Ardour's mixer strip asks whenever it shows the instance, editor open or not: a view
        is made, asked whether it can embed in an X11 window, and released at once. */
    bool hasEditor()
    {
        auto* probe = controller->createView (Vst::ViewType::kEditor);
        if (probe == nullptr)
            return false;
        const auto supported = probe->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue;
        probe->release();
        return supported;
    }

    /** Opens the editor in a window of the host's own; the host answers for its run loop. */
    bool openEditor (::Display* display)
    {
        view = controller->createView (Vst::ViewType::kEditor);
        if (view == nullptr)
            return false;
        ViewRect size {};
        view->getSize (&size);
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) juce::jmax (1, size.getWidth()),
                                      (unsigned) juce::jmax (1, size.getHeight()), 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
        this->display = display;
        view->setFrame (this);
        return view->attached ((void*) (uintptr_t) window, kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    void closeEditor()
    {
        if (view == nullptr)
            return;
        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    // IComponentHandler
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }

    // IPlugFrame
    tresult PLUGIN_API resizeView (IPlugView* resized, ViewRect* rect) override { return resized->onSize (rect); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = &runLoop;
            return kResultOk;
        }
        if (answer<Vst::IComponentHandler> (iid, obj, this) == kResultOk || answer<IPlugFrame> (iid, obj, this) == kResultOk)
            return kResultOk;
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }

private:
    /** The host's side of one half's connection: what that half sends goes to the other. */
    struct ConnectionProxy : public Vst::IConnectionPoint
    {
        tresult PLUGIN_API connect (Vst::IConnectionPoint*) override { return kResultTrue; }
        tresult PLUGIN_API disconnect (Vst::IConnectionPoint*) override { return kResultTrue; }
        tresult PLUGIN_API notify (Vst::IMessage* message) override { return peer != nullptr ? peer->notify (message) : kResultFalse; }
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (answer<Vst::IConnectionPoint> (iid, obj, this) == kResultOk || answer<FUnknown> (iid, obj, this) == kResultOk)
                return kResultOk;
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1000; }
        uint32 PLUGIN_API release() override { return 1000; }

        Vst::IConnectionPoint* peer = nullptr;
    };

    IPluginFactory& factory;
    HostApplication& host;
    HostRunLoop& runLoop;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    ConnectionProxy toController, toComponent;
    bool processing = false;
    IPlugView* view = nullptr;
    ::Display* display = nullptr;
    ::Window window = 0;
};
} // namespace

namespace
{
/** How long the host goes on after a removal: past the longest period at which anything of a
    plug-in acts on its own. */
int waitAfterRemovalMs()
{
    if (const char* configured = std::getenv ("TONEWICK_LIFETIME_WAIT_MS"))
        return std::atoi (configured);
    return 2000;
}

/** The names of the process's threads that belong to an instance or to JUCE's running library
    (its message thread and timer thread), as the system lists them (15 characters). Threads that
    live as long as the library, idle (the image decoders, the graph-edit watchdog), are not
    among them. */
juce::StringArray instanceThreads()
{
    static const juce::StringArray perInstance { "JUCE Plugin Mes", "JUCE Timer", "Skin Prefetch", "Image Resamplin", "Main Resampling",
                                                 "Pool", "Recording Threa", "Recording Encod" };
    juce::StringArray found;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto name = task.getChildFile ("comm").loadFileAsString().trim();
        if (perInstance.contains (name))
            found.add (name);
    }
    found.sort (true);
    return found;
}

juce::File bundleUnderTest()
{
    if (const char* other = std::getenv ("TONEWICK_LIFETIME_BUNDLE"))
        return juce::File (other);
    return juce::File { TONEWICK_VST3_BUNDLE };
}

class HostInstanceLifetime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library = std::make_unique<BundleLibrary> (bundleUnderTest());
        ASSERT_NE (library->factory, nullptr) << "cannot load " << bundleUnderTest().getFullPathName();
    }

    std::unique_ptr<ArdourStyleInstance> create()
    {
        auto instance = std::make_unique<ArdourStyleInstance> (*library->factory, host, runLoop);
        EXPECT_TRUE (instance->isReady());
        return instance->isReady() ? std::move (instance) : nullptr;
    }

    HostApplication host;
    HostRunLoop runLoop;
    std::unique_ptr<BundleLibrary> library;
};
} // namespace

TEST_F (HostInstanceLifetime, TheLastInstanceRemovedLeavesNothingThatActsLater)
{
    auto instance = create();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->hasEditor());
    instance->play (200);
    EXPECT_TRUE (instance->hasEditor());
    runLoop.run (500);
    instance.reset();

    // The user goes on working in the host.
    runLoop.run (waitAfterRemovalMs());
    EXPECT_EQ (instanceThreads().joinIntoString (", "), "") << "threads of the removed instance still run";

    auto next = create();
    ASSERT_NE (next, nullptr);
    next->play (50);
    next.reset();
    runLoop.run (200);
}

TEST_F (HostInstanceLifetime, OneOfTwoInstancesRemovedLeavesNothingThatActsLater)
{
    auto first = create(), second = create();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    first->play (100);
    second->play (100);
    EXPECT_TRUE (first->hasEditor() && second->hasEditor());
    first.reset();

    runLoop.run (waitAfterRemovalMs());
    second->play (100);
    second.reset();
    runLoop.run (200);
}
