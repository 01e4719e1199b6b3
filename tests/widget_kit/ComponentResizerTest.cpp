/*
 * Tests two layout helpers on bare components. ComponentResizer gives a component whole-pixel
 * bounds plus an affine transform that brings them onto a float rectangle, so the two are checked
 * together. SortingLayerManager keeps a parent's children sorted by layer number. JUCE lists
 * children from back to front, so the expected orders start with the lowest layer.
 */
#include "nimbleworks/layout/ComponentResizer.h"
#include "nimbleworks/layout/SortingLayerManager.h"

#include <gtest/gtest.h>

#include <cmath>

using Nimbleworks::ComponentResizer;
using Nimbleworks::SortingLayerManager;

TEST (ComponentResizer, TransformMapsWholePixelBoundsOntoTheFloatRectangle)
{
    juce::Component component;
    ComponentResizer (component).setTransformedBounds ({ 10.25f, 20.5f, 100.5f, 50.0f });

    // The bounds are the smallest whole-pixel rectangle around the target: 10.25 to 110.75 becomes
    // 10 to 111, width 101, and 20.5 to 70.5 becomes 20 to 71, height 51. getBounds leaves the
    // transform out, so it shows these numbers and not the scaled ones.
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (10, 20, 101, 51));
    const auto t = component.getTransform();
    EXPECT_FLOAT_EQ (t.mat00, 100.5f / 101.0f);
    EXPECT_FLOAT_EQ (t.mat11, 50.0f / 51.0f);

    auto corner = juce::Point<float> (10.0f, 20.0f).transformedBy (t);
    EXPECT_NEAR (corner.x, 10.25f, 1.0e-4f);
    EXPECT_NEAR (corner.y, 20.5f, 1.0e-4f);
    auto farCorner = juce::Point<float> (111.0f, 71.0f).transformedBy (t);
    EXPECT_NEAR (farCorner.x, 110.75f, 1.0e-3f);
    EXPECT_NEAR (farCorner.y, 70.5f, 1.0e-3f);
}

TEST (ComponentResizer, WholeNumbersGiveTheIdentityAndZeroSizesStayFinite)
{
    juce::Component component;
    ComponentResizer::setTransformedBounds (component, { 3.0f, 4.0f, 30.0f, 40.0f });
    EXPECT_TRUE (component.getTransform().isIdentity());
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (3, 4, 30, 40));

    // A width of zero would make the horizontal scale 0 / 0, so that case needs a finite value of
    // its own.
    ComponentResizer::setTransformedBounds (component, { 5.0f, 5.0f, 0.0f, 10.0f });
    EXPECT_EQ (component.getWidth(), 0);
    EXPECT_TRUE (std::isfinite (component.getTransform().mat00));

    const juce::Rectangle<float> r (1.5f, 2.5f, 30.0f, 7.0f);
    EXPECT_TRUE (ComponentResizer::getRectTransform (r, r).isIdentity());
    // Each axis has its own scale and offset: the far corner lands at 2430 x 1000 / 2430 + 10 =
    // 1010 across and 713 down.
    const auto t = ComponentResizer::getRectTransform ({ 0.0f, 0.0f, 2430.0f, 1733.0f }, { 10.0f, 0.0f, 1000.0f, 713.0f });
    const auto p = juce::Point<float> (2430.0f, 1733.0f).transformedBy (t);
    EXPECT_NEAR (p.x, 1010.0f, 1.0e-3f);
    EXPECT_NEAR (p.y, 713.0f, 1.0e-3f);
}

TEST (ComponentResizer, FittedTextDrawsNothingForEmptyTextOrArea)
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    ComponentResizer::drawFittedTextFloat (g, {}, { 0.0f, 0.0f, 40.0f, 20.0f }, juce::Justification::centred, 1);
    ComponentResizer::drawFittedTextFloat (g, "Gain", { 0.0f, 0.0f, 40.0f, 0.0f }, juce::Justification::centred, 1);
    // This area is not empty, but it lies wholly outside the 40 x 20 image.
    ComponentResizer::drawFittedTextFloat (g, "Gain", { 100.0f, 100.0f, 40.0f, 20.0f }, juce::Justification::centred, 1);

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (SortingLayerManager, StacksByLayerWithUnregisteredChildrenAt100)
{
    juce::Component parent, low, unregistered, high, firstTen, secondTen;
    SortingLayerManager layers (parent);

    // Added straight to the parent, so the manager has no layer for it and it sorts as 100,
    // between 10 and 200.
    parent.addAndMakeVisible (unregistered);
    layers.addAndMakeVisible (high, 200);
    layers.addAndMakeVisible (low, 5);
    layers.addAndMakeVisible (firstTen, 10);
    layers.addChildComponent (secondTen, 10);

    auto order = [&] { return std::vector<juce::Component*> (parent.getChildren().begin(), parent.getChildren().end()); };
    EXPECT_EQ (order(), (std::vector<juce::Component*> { &low, &firstTen, &secondTen, &unregistered, &high }));
    EXPECT_FALSE (secondTen.isVisible());

    // Raising the layer from 5 to 300 re-sorts at once, without a call to updateZOrder.
    layers.setSortingLayer (low, 300);
    EXPECT_EQ (order(), (std::vector<juce::Component*> { &firstTen, &secondTen, &unregistered, &high, &low }));

    // Equal layers keep the order they already have.
    secondTen.toBack();
    // Both tens share a layer, so the sort has to be stable and may not fall back to the order of
    // registration.
    layers.updateZOrder();
    EXPECT_EQ (order(), (std::vector<juce::Component*> { &secondTen, &firstTen, &unregistered, &high, &low }));
}

TEST (SortingLayerManager, BringingToFrontDoesNotTakeFocus)
{
    juce::Component parent, a, b;
    a.setWantsKeyboardFocus (true);
    b.setWantsKeyboardFocus (true);
    SortingLayerManager layers (parent);
    layers.addAndMakeVisible (a, 1);
    layers.addAndMakeVisible (b, 2);
    EXPECT_FALSE (a.hasKeyboardFocus (true));
    EXPECT_FALSE (b.hasKeyboardFocus (true));
}
