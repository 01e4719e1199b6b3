/*
 * Shared helpers for driving the graph view from tests. Options pass through `creator` into a
 * module factory, the graph builds the module from them, and `moduleOf` leads from the resulting
 * node back to the module so that a test can read its fields. The other helpers find pins in a
 * box, place synthetic mouse events and run the message loop for work that is delivered
 * asynchronously.
 */
#pragma once

#include "ViewTestModule.h"
#include "nimbleworks/graph/ProcessorGraph.h"
#include "nimbleworks/graph_view/GraphEditorPanel.h"

#include <gtest/gtest.h>

namespace graph_view_test
{
using Panel = Nimbleworks::GraphEditorPanel;
using Graph = Nimbleworks::ProcessorGraph;
using Connection = juce::AudioProcessorGraph::Connection;
using NodeID = juce::AudioProcessorGraph::NodeID;

// The returned function holds its own copy of the options, so it may outlive the caller's object,
// and each call builds a separate module.
inline Nimbleworks::ModuleFactory::Creator creator (ViewTestModule::Options options)
{
    return [options] { return std::make_unique<ViewTestModule> (options); };
}

inline ViewTestModule::Options named (const juce::String& name)
{
    ViewTestModule::Options o;
    o.name = name;
    return o;
}

inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A synthetic mouse event on `target`, at `position` in its coordinates. */
inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
                                 bool dragged = false, int clicks = 1, juce::ModifierKeys mods = {})
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &target, &target, now, downPosition, now, clicks, dragged);
}

// Channel and side are both compared, because an input and an output pin can share a channel
// index. Gives null when no pin matches.
inline Panel::PinComponent* findPin (Panel::PluginComponent& box, int channel, bool isInput)
{
    for (auto* pin : box.getPins())
        if (pin->pin.channelIndex == channel && pin->isInput == isInput)
            return pin;
    return nullptr;
}

/** A pin's centre in panel coordinates. */
inline juce::Point<float> centreInPanel (const Panel::PinComponent& pin)
{
    // Adds the box's position in its parent to the pin's centre in the box: a box at (100, 50)
    // with a pin centred at (8, 20) gives (108, 70). This holds only while the box is a direct
    // child of the panel.
    return (pin.getParentComponent()->getPosition() + pin.getBounds().getCentre()).toFloat();
}

/** A ViewTestModule from a node. */
inline ViewTestModule& moduleOf (const juce::AudioProcessorGraph::Node::Ptr& node)
{
    // The cast is to a reference, so a node holding another processor type throws std::bad_cast
    // instead of giving null.
    return dynamic_cast<ViewTestModule&> (*node->getProcessor());
}
} // namespace graph_view_test
