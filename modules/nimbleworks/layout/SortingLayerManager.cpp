/*
 * Restacks the parent's children after each layer assignment: both add methods end in
 * setSortingLayer, which records the number and calls updateZOrder.
 */
#include "nimbleworks/layout/SortingLayerManager.h"

#include <algorithm>
#include <vector>

namespace Nimbleworks
{
void SortingLayerManager::addAndMakeVisible (juce::Component& child, int layer)
{
    parent.addAndMakeVisible (child);
    setSortingLayer (child, layer);
}

void SortingLayerManager::addChildComponent (juce::Component& child, int layer)
{
    parent.addChildComponent (child);
    setSortingLayer (child, layer);
}

void SortingLayerManager::setSortingLayer (juce::Component& child, int layer)
{
    layers[&child] = layer;
    updateZOrder();
}

int SortingLayerManager::getSortingLayer (juce::Component* child) const
{
    const auto found = layers.find (child);
    return found != layers.end() ? found->second : unregisteredLayer;
}

void SortingLayerManager::updateZOrder()
{
    // Works on a copy of the child list, because toFront reorders the parent's own list.
    std::vector<std::pair<juce::Component*, int>> order;

    for (auto* child : parent.getChildren())
        order.emplace_back (child, getSortingLayer (child));

    std::stable_sort (order.begin(), order.end(), [] (const auto& a, const auto& b) { return a.second < b.second; });

    // Raising in ascending order leaves the highest layer in front: 5, 100, 7 are raised as 5, 7,
    // 100.
    for (auto& entry : order)
        entry.first->toFront (false);
}
} // namespace Nimbleworks
