/*
 * Checks how a plug-in takes component states from a host when the wrapper's trailing block is
 * malformed, and when a preset is loaded while the host holds a lock that restartComponent also
 * takes. The helpers cut a state from getState in two, change the output level in its XML and join
 * it to a chosen or original trailer. The tests pass the result to setState on a worker thread
 * with a deadline, so a hang ends the run. They then judge the load by the state or controller
 * value read back.
 */
#include <gtest/gtest.h>

#include "common/DirectVst3Host.h"
#include "common/ProcessorTestSupport.h"
#include "wrapper_private_data/WrapperPrivateData.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

using namespace test_support;
using namespace Steinberg;

namespace
{
/** Runs a call into the plug-in on a thread of its own. A call not back by the deadline fails the
    test and ends the program, as a frozen host would have to be ended. */
template <typename Call>
auto withinDeadline (const char* what, Call&& call)
{
    // The packaged task carries the call's return value, or an exception it throws, across to the
    // waiting thread through the future.
    std::packaged_task<decltype (call())()> task (std::forward<Call> (call));
    auto result = task.get_future();
    std::thread worker (std::move (task));

    if (result.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        std::cerr << "FAILED: " << what << " did not return within 10 s; the host would be frozen" << std::endl;
        // A stuck worker can't be joined, and destroying a joinable std::thread would call
        // std::terminate. _Exit ends the process at once, without running destructors or exit
        // handlers that might wait on the same hang.
        std::_Exit (1);
    }

    // Joining comes before get(), because get() rethrows what the call threw and the thread must
    // no longer be joinable when the stack unwinds.
    worker.join();
    return result.get();
}

/** The host's lock around a preset load, and its restartComponent taking that same lock, as
    Ardour 7.3 has them: a call back from inside the load on the loading thread is counted (and
    refused) where Ardour would wait on itself for ever. */
class LockingComponentHandler : public CountingComponentHandler
{
public:
    std::atomic<int> reentrantRestarts { 0 };

    template <typename Load>
    void loadUnderLock (Load&& load)
    {
        const std::lock_guard<std::mutex> held (lock);
        // Set after the lock is taken and cleared before it is released, so during a normal load
        // it names the thread that has the lock. A default id matches no running thread.
        holder = std::this_thread::get_id();
        load();
        holder = std::thread::id();
    }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        // This must be asked before locking: std::mutex is not recursive, so the loading thread
        // can't take it twice. A call from another thread goes on to the lock and waits there
        // until the load is over.
        if (holder.load() == std::this_thread::get_id())
        {
            ++reentrantRestarts;
            return kResultFalse;
        }

        const std::lock_guard<std::mutex> held (lock);
        return CountingComponentHandler::restartComponent (flags);
    }

private:
    std::mutex lock;
    std::atomic<std::thread::id> holder {};
};

juce::MemoryBlock componentState (DirectVst3Plugin& plugin)
{
    BytesStream stream;
    EXPECT_EQ (plugin.component->getState (&stream), kResultOk);
    return stream.bytes;
}

/** The plug-in's own part of a component state, and the wrapper's trailer after it. */
std::pair<juce::MemoryBlock, juce::MemoryBlock> split (const juce::MemoryBlock& state)
{
    // The cut falls at pluginStateSize, and the second part runs to the end, so joining both parts
    // gives the original bytes again.
    const auto layout = wrapper_private_data::locate (state.getData(), state.getSize());
    const auto* bytes = static_cast<const char*> (state.getData());
    return { juce::MemoryBlock (bytes, layout.pluginStateSize),
             juce::MemoryBlock (bytes + layout.pluginStateSize, state.getSize() - layout.pluginStateSize) };
}

// The result points into the given state, so it is valid only as long as that XML lives; null
// means there is no such parameter.
juce::XmlElement* paramElement (juce::XmlElement& state, const juce::String& id)
{
    if (auto* params = state.getChildByName ("PARAMETERS"))
        for (auto* param : params->getChildIterator())
            if (param->getStringAttribute ("id") == id)
                return param;
    return nullptr;
}

/** The plug-in's own state with the output level set. */
juce::MemoryBlock withOutputLevel (const juce::MemoryBlock& pluginState, double decibels)
{
    auto xml = xmlOf (pluginState);
    // EXPECT is used because ASSERT needs a function returning void; a failure is recorded and an
    // empty block goes back.
    EXPECT_NE (xml, nullptr);
    auto* output = xml != nullptr ? paramElement (*xml, "Output-Volume") : nullptr;
    EXPECT_NE (output, nullptr);
    if (output == nullptr)
        return {};
    output->setAttribute ("value", decibels);
    return binaryOf (*xml);
}

double outputLevelIn (const juce::MemoryBlock& componentStateBytes)
{
    const auto xml = xmlOf (split (componentStateBytes).first);
    auto* output = xml != nullptr ? paramElement (*xml, "Output-Volume") : nullptr;
    // NaN equals nothing, itself included, so a missing parameter fails the callers' comparisons.
    return output != nullptr ? output->getDoubleAttribute ("value") : std::nan ("");
}

/** A component state as the wrapper writes it: the plug-in's part, then the block with its size
    (or a claimed one) and the identifier. */
juce::MemoryBlock withBlock (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& block, std::optional<juce::uint64> claimedSize = {})
{
    juce::MemoryOutputStream out;
    out.write (pluginState.getData(), pluginState.getSize());
    out.writeInt64 (0);
    out.write (block.getData(), block.getSize());
    // The size is written apart from the block's real length, so a case can claim 2^63 bytes while
    // only a small block is there.
    out.writeInt64 ((juce::int64) claimedSize.value_or (block.getSize()));
    out << wrapper_private_data::identifier;
    return out.getMemoryBlock();
}

juce::MemoryBlock bypassBlock (bool bypassed)
{
    juce::ValueTree tree (wrapper_private_data::identifier);
    tree.setProperty ("Bypass", bypassed, nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** The block with children `depth` levels deep, written without recursion. */
juce::MemoryBlock nestedBlock (int depth)
{
    // Written by hand in ValueTree's stream form: type name, property count, properties, child
    // count, children. Each pass gives the node before it one child, "x", without properties, and
    // the last zero closes the innermost. Depth 2 gives: identifier, 0, 1, "x", 0, 1, "x", 0, 0.
    juce::MemoryOutputStream out;
    out.writeString (wrapper_private_data::identifier);
    out.writeCompressedInt (0);
    for (int level = 0; level < depth; ++level)
    {
        out.writeCompressedInt (1);
        out.writeString ("x");
        out.writeCompressedInt (0);
    }
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blockClaimingProperties (int count)
{
    juce::MemoryOutputStream out;
    out.writeString (wrapper_private_data::identifier);
    // The count is only a claim: one property follows, then the stream ends, without even a child
    // count.
    out.writeCompressedInt (count);
    out.writeString ("Bypass");
    juce::var (false).writeToStream (out);
    return out.getMemoryBlock();
}

std::optional<bool> storedBypass (const juce::MemoryBlock& componentStateBytes)
{
    const auto layout = wrapper_private_data::locate (componentStateBytes.getData(), componentStateBytes.getSize());
    // Having no block is kept apart from a stored false, so a lost block also fails a comparison
    // with true.
    if (! layout.blockOffset)
        return std::nullopt;
    return wrapper_private_data::read (static_cast<const char*> (componentStateBytes.getData()) + *layout.blockOffset, layout.blockSize).bypass;
}

std::optional<Vst::ParamID> parameterTitled (Vst::IEditController& controller, const juce::String& title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) == kResultOk
            && juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title)) == title)
            return info.id;
    }
    return std::nullopt;
}
} // namespace

TEST (HostStateCalls, AHostileWrapperBlockIsRefusedQuicklyAndTheRestOfTheStateLoads)
{
    CountingComponentHandler handler;
    auto plugin = DirectVst3Plugin::load (&handler);
    ASSERT_NE (plugin, nullptr);
    const auto pluginState = split (componentState (*plugin)).first;
    ASSERT_GT (pluginState.getSize(), 0u);

    const auto load = [&] (const juce::MemoryBlock& state, const char* what) {
        // Capturing locals by reference works here because withinDeadline either joins the worker
        // before it returns or ends the process.
        return withinDeadline (what, [&] {
            BytesStream stream (state);
            return plugin->component->setState (&stream);
        });
    };

    // An honest block sets the bypass: the refused ones below must leave it.
    ASSERT_EQ (load (withBlock (withOutputLevel (pluginState, -1.0), bypassBlock (true)), "an honest state"), kResultTrue);
    ASSERT_EQ (storedBypass (componentState (*plugin)), std::optional<bool> (true));
    EXPECT_DOUBLE_EQ (outputLevelIn (componentState (*plugin)), -1.0);

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        std::optional<juce::uint64> claimedSize;
    };
    // The first four blocks have a true size but extreme contents; the last two have a readable
    // block under a false size. Where a block holds a bypass value it is false, the opposite of
    // the true set above, so accepting it would show.
    const Case cases[] {
        { "200,000 nested children", nestedBlock (200000), {} },
        { "1,000,000 nested children", nestedBlock (1000000), {} },
        { "30,000 nested children", nestedBlock (30000), {} },
        { "2^31 - 1 properties claimed", blockClaimingProperties (0x7fffffff), {} },
        { "a block size of 2^63", bypassBlock (false), (juce::uint64) 1 << 63 },
        { "a block size reaching past the start", bypassBlock (false), 1u << 30 },
    };

    // The level falls by 1 dB per case, from -2 to -7, so a value left over from the case before,
    // or from the honest load at -1, can't pass for a new load.
    double level = -2.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (load (withBlock (withOutputLevel (pluginState, level), c.block, c.claimedSize), c.what), kResultTrue);

        const auto after = componentState (*plugin);
        EXPECT_DOUBLE_EQ (outputLevelIn (after), level) << "the plug-in's own state was not loaded";
        EXPECT_EQ (storedBypass (after), std::optional<bool> (true)) << "a refused block changed the bypass";
        level -= 1.0;
    }
}

TEST (HostStateCalls, APresetLoadUnderTheHostsLockNeverCallsTheHostBackFromWithinAndLeavesTheValuesCurrent)
{
    // Declared before the plug-in so that it is destroyed after it.
    LockingComponentHandler handler;
    auto plugin = DirectVst3Plugin::load (&handler);
    ASSERT_NE (plugin, nullptr);
    auto& controller = *plugin->controller;

    const auto outputId = parameterTitled (controller, "Output Volume");
    ASSERT_TRUE (outputId.has_value());
    Vst::ParamValue expected = -1.0;
    Vst::String128 text {};
    // The limit is in bytes, not characters: 128 units of two bytes make 256.
    juce::String ("-6").copyToUTF16 ((juce::CharPointer_UTF16::CharType*) text, sizeof (text));
    ASSERT_EQ (controller.getParamValueByString (*outputId, text, expected), kResultOk);
    ASSERT_NE (controller.getParamNormalized (*outputId), expected) << "the preset must change the output";

    const auto [pluginState, trailer] = split (componentState (*plugin));
    auto preset = withOutputLevel (pluginState, -6.0);
    // The original trailer goes back on unchanged, so the output level is the only value the test
    // edits in the preset.
    preset.append (trailer.getData(), trailer.getSize());
    // Restarts may already have been counted while loading the plug-in, so only a rise above this
    // number tells of the preset.
    const auto restartsBefore = handler.restarts.load();

    // Ardour 7.3's VST3Plugin::load_preset: under its lock, the component's state and then the
    // controller's, from the same stream.
    Vst::ParamValue valueOnReturn = -1.0;
    // One worker both holds the lock and makes the calls, so a restart from within is known by its
    // thread id. It is joined before valueOnReturn is read below.
    withinDeadline ("a preset load", [&] {
        handler.loadUnderLock ([&] {
            BytesStream stream (preset);
            EXPECT_EQ (plugin->component->setState (&stream), kResultTrue);
            // setState has moved the read position, so the stream is rewound for the controller to
            // read the same bytes.
            stream.seek (0, IBStream::kIBSeekSet, nullptr);
            controller.setComponentState (&stream); // JUCE's answer is the SDK base's "not implemented"
            // Read while the lock is still held, so a restartComponent waiting on another thread
            // can't have got through yet.
            valueOnReturn = controller.getParamNormalized (*outputId);
        });
        return 0;
    });

    EXPECT_EQ (handler.reentrantRestarts.load(), 0) << "restartComponent was called from inside the host's call";
    EXPECT_NEAR (valueOnReturn, expected, 1.0e-6) << "the controller's value was not current when the call returned";

    // The host still hears of the new values, from the plug-in's message loop.
    for (int i = 0; i < 200 && handler.restarts.load() == restartsBefore; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    // The loop above stops at the first new restart, or after 200 sleeps of 10 ms, about two
    // seconds.
    EXPECT_GT (handler.restarts.load(), restartsBefore) << "the host was never told of the new values";
}
