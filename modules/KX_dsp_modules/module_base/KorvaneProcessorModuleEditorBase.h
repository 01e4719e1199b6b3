#pragma once

#include "KX_dsp_modules/module_base/KorvaneProcessorModuleBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Base of the plain developer editors of the graph modules: one labelled horizontal slider per
    tunable property, each bound two-way to that property of the module's value tree.
*/
class KorvaneProcessorModuleEditorBase : public juce::AudioProcessorEditor
{
public:
    explicit KorvaneProcessorModuleEditorBase (KorvaneProcessorModuleBase& module);
    ~KorvaneProcessorModuleEditorBase() override = default;

    void resized() override {}

    struct SliderRow
    {
        juce::String label;
        juce::Identifier property;
        juce::NormalisableRange<double> range;
        double doubleClickValue;
    };

    static constexpr int rowWidth = 200;
    static constexpr int rowHeight = 40;

protected:
    /** Sets up a label and its slider for row (both made visible, in that order) and binds the
        slider to the row's property without undo. */
    void addRow (juce::Label& label, juce::Slider& slider, const SliderRow& row, juce::LookAndFeel& lookAndFeel);

    /** Stacks the rows' labels and sliders, in the order they were added, in one centred column
        of 200 x 40 cells (the window's resize corner is not part of it). */
    void layOutRowsInColumn();

    KorvaneProcessorModuleBase& module;
    juce::ValueTree moduleTree;

private:
    juce::Array<juce::Component*> rowComponents;
};
