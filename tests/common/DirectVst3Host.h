/*
 * Plays the host's part for tests that need exact control over each VST3 call.
 * `DirectVst3Plugin::load` opens the module, takes the component, controller and processor from
 * its factory, joins the two halves, and leaves the interface pointers public for the test to
 * call. The plug-in answers back through `CountingComponentHandler`, which only counts, and state
 * passes either way through `BytesStream`. The test owns both of these objects: their reference
 * counts are inert, so they must outlive whatever use the plug-in makes of them.
 */
#pragma once

// A host that speaks VST3 to the built bundle directly, without JUCE's hosting in between, so a
// test can make exactly the calls a given DAW makes: its bus arrangements, activation order and
// the channel counts it puts in each ProcessData. Links with tonewick_juce (for the interface
// identifiers) and needs the VST3 SDK's pluginterfaces on the include path.

#include "common/BundleTestSupport.h"

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace test_support
{
/** The host's side of the controller: counts what the plug-in reports. Called from whichever
    thread the plug-in uses (its own message thread when no editor is open). */
class CountingComponentHandler : public Steinberg::Vst::IComponentHandler,
                                 public Steinberg::Vst::IComponentHandler2
{
public:
    // Atomic because the plug-in's thread may raise them while the test's thread reads them.
    // `edits` counts `performEdit` calls alone, so a gesture of one begin, three values and one
    // end adds 3.
    std::atomic<int> edits { 0 }, restarts { 0 }, dirtyMarks { 0 };

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override
    {
        ++edits;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    // The restart flags are dropped, so a test learns how often the plug-in asked but not what
    // for.
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override
    {
        ++restarts;
        return Steinberg::kResultOk;
    }

    // Only a change to dirty counts; a call that clears the flag is accepted without lowering the
    // total.
    Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool state) override
    {
        if (state)
            ++dirtyMarks;
        return Steinberg::kResultOk;
    }
    // Answers that this host has no such feature, so the plug-in can't take an editor or a grouped
    // edit as granted.
    Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API startGroupEdit() override { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API finishGroupEdit() override { return Steinberg::kNotImplemented; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        using namespace Steinberg;
        // The casts matter: the two handler interfaces are separate bases at different addresses,
        // and `obj` is untyped, so handing out plain `this` could give the caller the wrong
        // function table.
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler2::iid))
        {
            *obj = static_cast<Vst::IComponentHandler2*> (this);
            return kResultOk;
        }
        // Both bases derive from FUnknown, so a request for it has to settle on one of them; it
        // gets the IComponentHandler side.
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<Vst::IComponentHandler*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // A constant count: `release` never deletes, which lets a test keep the handler on its stack.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
    Steinberg::uint32 PLUGIN_API release() override { return 1000; }
};

/** A state in memory, handed to the plug-in as hosts hand it over, and filled by its getState. */
class BytesStream : public Steinberg::IBStream
{
public:
    // Reading and writing share one position. After `getState` has filled a stream the position
    // stands at its end, so seek to 0, or build a new stream from `bytes`, before passing it to
    // `setState`.
    BytesStream() = default;
    explicit BytesStream (const juce::MemoryBlock& content) : bytes (content) {}

    juce::MemoryBlock bytes;

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        // Cuts the request to what is left: with 10 bytes and the position at 8, asking for 4
        // copies 2. A negative request becomes 0.
        const auto n = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) bytes.getSize() - position, (juce::int64) numBytes);
        std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, n);
        position += (juce::int64) n;
        if (numBytesRead != nullptr)
            *numBytesRead = (Steinberg::int32) n;
        // Success even when fewer bytes, or none, were copied; the end of the stream shows only in
        // `numBytesRead`.
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return Steinberg::kInvalidArgument;
        // The block has to grow first, because `copyFrom` clips to the block's present size.
        // Writing 4 bytes at position 8 of a 10-byte block makes it 12; a write that ends inside
        // the block leaves the size alone.
        if ((size_t) position + (size_t) numBytes > bytes.getSize())
            bytes.setSize ((size_t) position + (size_t) numBytes);
        bytes.copyFrom (buffer, (size_t) position, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        // A mode other than current or end counts from the start. From the end of 10 bytes, an
        // offset of -4 gives position 6.
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (Steinberg::int64) bytes.getSize() : 0;
        // A target before the start is refused with the position unchanged.
        if (base + pos < 0)
            return Steinberg::kInvalidArgument;
        position = base + pos;
        if (result != nullptr)
            *result = position;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        using namespace Steinberg;
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
    Steinberg::uint32 PLUGIN_API release() override { return 1000; }

private:
    Steinberg::int64 position = 0;
};

/** One instance of the bundle's plug-in: component, audio processor and edit controller, created,
    initialised and connected in the order Ardour 7 uses. Null from load() (with a test failure)
    when any step fails. */
class DirectVst3Plugin
{
public:
    // `handler` is borrowed and must live as long as the returned plug-in, whose destructor still
    // calls the controller to detach it. Each early return destroys the half-built object, so the
    // destructor undoes just the steps that were reached.
    static std::unique_ptr<DirectVst3Plugin> load (Steinberg::Vst::IComponentHandler* handler)
    {
        using namespace Steinberg;
        std::unique_ptr<DirectVst3Plugin> plugin (new DirectVst3Plugin());
        auto& p = *plugin;

        // The Linux layout of a VST3 bundle: `Name.vst3` holds `Contents/x86_64-linux/Name.so`.
        const auto library = builtBundle().getChildFile ("Contents/x86_64-linux")
                                 .getChildFile (builtBundle().getFileNameWithoutExtension() + ".so");
        // RTLD_NOW makes an unresolved symbol fail here instead of at some later call, and
        // RTLD_LOCAL keeps the module's symbols from serving libraries loaded after it.
        p.library = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (p.library == nullptr)
            return failed ("cannot open " + library.getFullPathName());

        using EntryPoint = bool (*) (void*);
        using FactoryGetter = IPluginFactory* (*) ();
        auto entry = reinterpret_cast<EntryPoint> (dlsym (p.library, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryGetter> (dlsym (p.library, "GetPluginFactory"));
        // The module must be entered, with its own library handle, before the factory is asked
        // for.
        if (entry == nullptr || getFactory == nullptr || ! entry (p.library))
            return failed ("no module entry points");
        // Set only once the entry call has succeeded, so that the destructor pairs it with exactly
        // one exit call.
        p.entered = true;

        p.factory = getFactory();
        if (p.factory == nullptr)
            return failed ("no factory");

        // Takes the first audio effect class that yields a component. Other categories, such as
        // the controller's, are passed over.
        for (int32 i = 0; i < p.factory->countClasses() && p.component == nullptr; ++i)
        {
            PClassInfo info {};
            if (p.factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                p.factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &p.component);
        }
        if (p.component == nullptr || p.component->initialize (nullptr) != kResultOk)
            return failed ("no audio component");

        TUID controllerId {};
        // The controller is a class of its own, named by the component, so a plug-in that gives no
        // controller class counts as a failed load.
        if (p.component->getControllerClassId (controllerId) != kResultOk
            || p.factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &p.controller) != kResultOk
            || p.controller == nullptr)
            return failed ("no edit controller");
        p.controller->initialize (nullptr);
        p.controller->setComponentHandler (handler);

        if (p.component->queryInterface (Vst::IAudioProcessor::iid, (void**) &p.processor) != kResultOk)
            return failed ("no audio processor");

        // Connection points are optional, so neither result is checked; the halves are joined only
        // when both offer one.
        p.component->queryInterface (Vst::IConnectionPoint::iid, (void**) &p.componentConnection);
        p.controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &p.controllerConnection);
        if (p.componentConnection != nullptr && p.controllerConnection != nullptr)
        {
            // Each side is told of the other, since a connection carries messages in one direction
            // only.
            p.componentConnection->connect (p.controllerConnection);
            p.controllerConnection->connect (p.componentConnection);
        }

        return plugin;
    }

    // Takes things down in reverse: the halves are parted while both still live, interfaces are
    // released, and the module is exited before it is closed. Closing comes last because every
    // earlier call runs code inside the library. The null checks serve loads that stopped
    // part-way.
    ~DirectVst3Plugin()
    {
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        for (auto* connection : { componentConnection, controllerConnection })
            if (connection != nullptr)
                connection->release();

        if (processor != nullptr)
            processor->release();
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

        if (factory != nullptr)
            factory->release();

        using ExitPoint = bool (*)();
        if (entered)
            if (auto exit = reinterpret_cast<ExitPoint> (dlsym (library, "ModuleExit")))
                exit();
        if (library != nullptr)
            dlclose (library);
    }

    // Owned here and non-null after a successful load. Tests call through them but must not
    // release them; `processor` is another interface of the component, with its own reference.
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;

private:
    DirectVst3Plugin() = default;

    // ADD_FAILURE doesn't end the test, so the caller must still check for null before going on.
    static std::unique_ptr<DirectVst3Plugin> failed (const juce::String& why)
    {
        ADD_FAILURE() << "loading the bundle directly: " << why;
        return nullptr;
    }

    void* library = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
};
} // namespace test_support
