#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>

namespace KorvaneDigital
{
/** Calls a function per property identifier whenever that property of a value tree changes,
    on the thread that made the change. Identifiers without an entry are ignored. */
class GuiStateListener : private juce::ValueTree::Listener
{
public:
    using Callback = std::function<void (const juce::var&)>;
    using CallbackMap = std::map<juce::Identifier, Callback>;

    /** Keeps the tree and the map by reference; both must outlive the listener. */
    GuiStateListener (juce::ValueTree& tree, const CallbackMap* callbacks);
    ~GuiStateListener() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property) override;

    juce::ValueTree tree;
    const CallbackMap* callbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuiStateListener)
};
} // namespace KorvaneDigital

using KorvaneDigital::GuiStateListener;
