#pragma once

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleEditorBase.h"

#include <array>

/**
    A module editor of a fixed number of rows, each a label and a horizontal slider bound to one
    property of the module's tree, stacked in a centred column. 400 x 300, resizable.
*/
template <size_t numRows>
class ModuleSliderEditor : public KorvaneProcessorModuleEditorBase
{
public:
    ModuleSliderEditor (KorvaneProcessorModuleBase& moduleToEdit, const std::array<SliderRow, numRows>& rows)
        : KorvaneProcessorModuleEditorBase (moduleToEdit)
    {
        for (size_t i = 0; i < numRows; ++i)
            addRow (labels[i], sliders[i], rows[i], lookAndFeel);

        setResizable (true, true);
        setSize (400, 300);
    }

    ~ModuleSliderEditor() override
    {
        for (size_t i = 0; i < numRows; ++i)
        {
            labels[i].setLookAndFeel (nullptr);
            sliders[i].setLookAndFeel (nullptr);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override { layOutRowsInColumn(); }

    juce::Slider& getSlider (size_t row) noexcept { return sliders[row]; }
    juce::Label& getLabel (size_t row) noexcept { return labels[row]; }

private:
    std::array<juce::Label, numRows> labels;
    std::array<juce::Slider, numRows> sliders;
    juce::LookAndFeel_V4 lookAndFeel;
};
