/*
 * Builds the module editors without a window and checks their layout, slider ranges and defaults,
 * and the link between sliders and module state. The cabinet editor is tested against a real
 * CabProcessor in both directions, with the message loop run after each change. The amplifier and
 * Vorlex editors share a stub module that offers only its tree.
 */
#include "Tonewick_core/module_editors/AmpProcessorEditor.h"
#include "Tonewick_core/module_editors/CabProcessorEditor.h"
#include "Tonewick_core/module_editors/VorlexProcessorEditor.h"

#include "CabinetTestSupport.h"

#include <gtest/gtest.h>

TEST (CabProcessorEditor, OneCentredRowBoundBothWaysToTheOutputTrim)
{
    CabConfig config;
    CabProcessor cab (config);
    // createEditor hands ownership to the caller. Being declared after cab, the editor is
    // destroyed first, as JUCE requires of an editor and its processor.
    std::unique_ptr<juce::AudioProcessorEditor> created (cab.createEditor());
    auto* editor = dynamic_cast<CabProcessorEditor*> (created.get());
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->getWidth(), 400);
    EXPECT_EQ (editor->getHeight(), 300);
    EXPECT_TRUE (editor->isResizable());

    auto& slider = editor->getSlider (0);
    auto* label = &editor->getLabel (0);
    // The 200-pixel row is centred across the editor, (400 - 200) / 2 = 100. The slider starts at
    // half the height, 150, with the 40-pixel label directly above it at 110.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (100, 110, 200, 40));
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (100, 150, 200, 40));
    EXPECT_EQ (editor->getLabel (0).getText(), "Convolution Out");

    EXPECT_EQ (slider.getMinimum(), -12.0);
    EXPECT_EQ (slider.getMaximum(), 12.0);
    EXPECT_EQ (slider.getInterval(), 0.1);
    EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (slider.getDoubleClickReturnValue(), 5.0);
    EXPECT_EQ (slider.getValue(), 5.0);

    // Moving the slider sets the trim; a tree change moves the slider.
    slider.setValue (-3.0);
    // Slider::setValue notifies its listeners asynchronously by default, so the message loop has
    // to run before the trim is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_NEAR (cab.getTrimGain(), juce::Decibels::decibelsToGain (-3.0f), 1.0e-6f);

    cab.setTrimDB (2.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (slider.getValue(), 2.0);

    editor->setSize (600, 500);
    // The same layout rule at the new size: (600 - 200) / 2 = 200 across and 500 / 2 = 250 down.
    EXPECT_EQ (slider.getBounds(), juce::Rectangle<int> (200, 250, 200, 40));
}

TEST (ModuleEditors, ThreeRowEditorsStackTheirRowsAndReturnToTheirDefaults)
{
    /** A module with nothing but its tree, standing in for the amplifier and Vorlex modules. */
    struct TreeOnlyModule : KorvaneProcessorModuleBase
    {
        TreeOnlyModule() : KorvaneProcessorModuleBase ("Module", 0, BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())) {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    };

    // Declared before both editors, so it outlives them.
    TreeOnlyModule module;
    AmpProcessorEditor amp (module);
    VorlexProcessorEditor vorlex (module);

    for (int row = 0; row < 3; ++row)
    {
        // Each row takes 80 pixels, a 40-pixel label over a 40-pixel slider: labels start at 30,
        // 110 and 190, sliders at 70, 150 and 230.
        EXPECT_EQ (amp.getLabel ((size_t) row).getBounds(), juce::Rectangle<int> (100, 30 + row * 80, 200, 40)) << row;
        EXPECT_EQ (amp.getSlider ((size_t) row).getBounds(), juce::Rectangle<int> (100, 70 + row * 80, 200, 40)) << row;
    }
    EXPECT_EQ (amp.getLabel (2).getText(), "Amp Output");
    // This is 0.1f widened to double. The tolerance is tight enough to tell it from the double
    // 0.1, which is about 1.5e-9 away.
    EXPECT_NEAR (amp.getSlider (0).getInterval(), 0.10000000149, 1.0e-12);

    struct Row { size_t row; const char* label; double minimum, maximum, doubleClick; };
    for (const auto& r : { Row { 0, "Drive", 0.0, 30.0, 20.0 }, Row { 1, "Amount", 0.0, 1.0, 0.4 }, Row { 2, "Out Boost", -6.0, 6.0, 0.0 } })
    {
        EXPECT_EQ (vorlex.getLabel (r.row).getText(), r.label);
        EXPECT_EQ (vorlex.getSlider (r.row).getMinimum(), r.minimum) << r.label;
        EXPECT_EQ (vorlex.getSlider (r.row).getMaximum(), r.maximum) << r.label;
        EXPECT_EQ (vorlex.getSlider (r.row).getDoubleClickReturnValue(), r.doubleClick) << r.label;
    }

    // The drive's slider writes the module's "vorlexDrive".
    vorlex.getSlider (0).setValue (vorlex.getSlider (0).getDoubleClickReturnValue());
    // Read without running the message loop, so the tree must already hold the value when setValue
    // returns.
    EXPECT_EQ ((double) module.getModuleTree().getProperty ("vorlexDrive"), 20.0);
}
