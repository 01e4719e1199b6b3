#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace Nimbleworks
{
/** Keeps the children of one parent stacked by layer number, front to back: higher layers in
    front, children without a layer at layer 100, equal layers in the order they already had. */
class SortingLayerManager
{
public:
    static constexpr int unregisteredLayer = 100;

    explicit SortingLayerManager (juce::Component& parentComponent) noexcept : parent (parentComponent) {}

    void addAndMakeVisible (juce::Component& child, int layer);
    void addChildComponent (juce::Component& child, int layer);
    void setSortingLayer (juce::Component& child, int layer);

    /** Re-stacks every child of the parent by its layer (stable), without taking focus. */
    void updateZOrder();

    int getSortingLayer (juce::Component* child) const;

private:
    juce::Component& parent;
    std::unordered_map<juce::Component*, int> layers;
};
} // namespace Nimbleworks
