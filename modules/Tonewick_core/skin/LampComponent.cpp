/*
 * Stacks one child image per frame and shows a state by switching which child is visible. The
 * children carry the lamp's own float rectangle properties, copied on both resize and paint, so
 * that they are placed as the lamp is.
 */
#include "Tonewick_core/skin/LampComponent.h"

#include "kx_ui_loader/components/SkinDrawing.h"
#include "kx_ui_loader/loader/UILoader.h"

using namespace KorvaneDigital::UILoading;

LampComponent::LampComponent (const juce::String& name, const std::vector<juce::Image>& frames, const ComponentMetadata& metadata,
                              juce::Image resamplingMask, juce::Image hitboxMask)
    : juce::Component (name)
{
    setOpaque (false);

    for (size_t i = 0; i < frames.size(); ++i)
    {
        auto child = std::make_unique<ImageComponent> (name + "_" + juce::String ((int) i), frames[i], resamplingMask, hitboxMask);
        UILoader::applyMetadataToProperties (*child, metadata);
        // The child is added hidden, and the next line shows only the first. The vector owns it,
        // while the parent component just refers to it.
        addChildComponent (*child);
        child->setVisible (i == 0);
        children.push_back (std::move (child));
    }
}

LampComponent::~LampComponent() = default;

void LampComponent::setActiveImageIndex (int index)
{
    // Without frames every index is rejected here, so children[0] is never touched; likewise
    // setLit (true) does nothing on a one-frame lamp.
    if (! juce::isPositiveAndBelow (index, getNumFrames()) || index == activeIndex)
        return;

    children[(size_t) activeIndex]->setVisible (false);
    activeIndex = index;
    children[(size_t) activeIndex]->setVisible (true);
}

void LampComponent::resized()
{
    // The children fill the lamp and draw at its exact rectangle.
    copyFloatRectToChildren();

    for (auto& child : children)
        child->setBounds (getLocalBounds());
}

void LampComponent::paint (juce::Graphics&)
{
    // JUCE paints a parent before its children, so they get properties changed since the last
    // resize in time.
    copyFloatRectToChildren();
}

void LampComponent::copyFloatRectToChildren()
{
    // floatX stands for all four: without it the children keep the values they have.
    if (! getProperties().contains (SkinProperties::floatX))
        return;

    for (auto& child : children)
        for (const auto* id : { &SkinProperties::floatX, &SkinProperties::floatY, &SkinProperties::floatW, &SkinProperties::floatH })
            child->getProperties().set (*id, getProperties()[*id]);
}
