/*
 * Builds the cabinet processor's editor and checks its layout, its slider's range, and that slider
 * and output trim follow each other once the message loop has run.
 */
#include "Tonewick_core/module_editors/CabProcessorEditor.h"

#include "CabinetTestSupport.h"

#include <gtest/gtest.h>

TEST (CabProcessorEditor, OneCentredRowBoundBothWaysToTheOutputTrim)
{
    CabConfig config;
    CabProcessor cab (config);
    std::unique_ptr<juce::AudioProcessorEditor> created (cab.createEditor());
    auto* editor = dynamic_cast<CabProcessorEditor*> (created.get());
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 300);
    EXPECT_TRUE (editor->isResizable());

    auto& slider = editor->getConvolutionOutSlider();
    auto* label = editor->getChildComponent (0);
    // Label and slider form one block of 200 by 80, so in 400 by 300 it starts at x = (400 - 200)
    // / 2 = 100 and y = (300 - 80) / 2 = 110.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (100, 110, 200, 40));
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (100, 150, 200, 40));
    EXPECT_EQ (dynamic_cast<juce::Label*> (label)->getText(), "Convolution Out");

    EXPECT_EQ (slider.getMinimum(), -12.0);
    EXPECT_EQ (slider.getMaximum(), 12.0);
    EXPECT_EQ (slider.getInterval(), 0.1);
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (slider.getDoubleClickReturnValue(), 5.0);
    EXPECT_EQ (slider.getValue(), 5.0);

    // Moving the slider sets the trim; a tree change moves the slider.
    slider.setValue (-3.0);
    // The slider reports its change asynchronously, so the trim is read only after messages were
    // dispatched.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_NEAR (cab.getTrimGain(), juce::Decibels::decibelsToGain (-3.0f), 1.0e-6f);

    cab.setTrimDB (2.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (slider.getValue(), 2.0);

    editor->setSize (600, 500);
    // The block now starts at y = (500 - 80) / 2 = 210, with the slider 40 below the label.
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (200, 250, 200, 40));
}
