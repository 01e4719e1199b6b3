/*
 * Registers on its own ValueTree handle, which shares the caller's data, and passes a changed
 * property's new value to the function mapped to it.
 */
#include "GuiStateListener.h"

namespace KorvaneDigital
{
GuiStateListener::GuiStateListener (juce::ValueTree& treeToWatch, const CallbackMap* callbackMap)
    : tree (treeToWatch), callbacks (callbackMap)
{
    tree.addListener (this);
}

GuiStateListener::~GuiStateListener()
{
    tree.removeListener (this);
}

void GuiStateListener::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    if (callbacks == nullptr)
        return;

    // Changes in child trees arrive here too, so the value is read from changedTree. An empty
    // function is skipped because calling it would throw.
    if (const auto it = callbacks->find (property); it != callbacks->end() && it->second)
        it->second (changedTree.getProperty (property));
}
} // namespace KorvaneDigital
