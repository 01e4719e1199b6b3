/*
 * Checks that a listener tied to a tree and a callback map passes on changes of mapped properties
 * with their new value, stays quiet for unmapped ones and stops when it is destroyed.
 */
#include <gtest/gtest.h>
#include "KX_core/gui_state/GuiStateListener.h"

TEST (GuiStateListener, CallsOnlyMappedPropertiesWithTheTreesCurrentValue)
{
    juce::ValueTree tree ("GuiState");
    std::vector<std::pair<juce::String, juce::var>> calls;
    GuiStateListener::CallbackMap map {
        { "mono", [&] (const juce::var& v) { calls.emplace_back ("mono", v); } },
    };

    {
        GuiStateListener listener (tree, &map);
        tree.setProperty ("mono", true, nullptr);
        tree.setProperty ("other", 3, nullptr);
        tree.setProperty ("mono", false, nullptr);
    }
    tree.setProperty ("mono", true, nullptr); // listener gone: no call

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_TRUE ((bool) calls[0].second);
    EXPECT_FALSE ((bool) calls[1].second);
}
