#include "Tonewick_core/skin/LampComponent.h"

#include "kx_ui_loader/components/SkinDrawing.h"

using namespace KorvaneDigital::UILoading;

LampComponent::LampComponent (const juce::String& name, const std::vector<juce::Image>& frames)
    : juce::Component (name)
{
    setOpaque (false);

    for (size_t i = 0; i < frames.size(); ++i)
    {
        auto child = std::make_unique<ImageComponent> (name + "_" + juce::String ((int) i), frames[i]);
        addChildComponent (*child);
        child->setVisible (i == 0);
        children.push_back (std::move (child));
    }
}

LampComponent::~LampComponent() = default;

void LampComponent::setActiveImageIndex (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumFrames()) || index == activeIndex)
        return;

    children[(size_t) activeIndex]->setVisible (false);
    activeIndex = index;
    children[(size_t) activeIndex]->setVisible (true);
}

void LampComponent::resized()
{
    // The children fill the lamp and draw at its exact rectangle.
    for (auto& child : children)
    {
        child->setBounds (getLocalBounds());

        for (const auto* id : { &SkinProperties::floatX, &SkinProperties::floatY, &SkinProperties::floatW, &SkinProperties::floatH })
            if (getProperties().contains (*id))
                child->getProperties().set (*id, getProperties()[*id]);
    }
}
