/*
 * Builds slider rows bound to the module's value tree: addRow() sets up and records a label and
 * slider pair, and layOutRowsInColumn() later stacks what was recorded.
 */
#include "KX_dsp_modules/module_base/KorvaneProcessorModuleEditorBase.h"

KorvaneProcessorModuleEditorBase::KorvaneProcessorModuleEditorBase (KorvaneProcessorModuleBase& moduleToEdit)
    : juce::AudioProcessorEditor (moduleToEdit),
      module (moduleToEdit),
      moduleTree (moduleToEdit.getModuleTree())
{
}

void KorvaneProcessorModuleEditorBase::addRow (juce::Label& label, juce::Slider& slider, const SliderRow& row,
                                               juce::LookAndFeel& lookAndFeel)
{
    addAndMakeVisible (label);
    label.setText (row.label, juce::dontSendNotification);
    label.setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (slider);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);
    // Set before the binding below, so the property's value is not limited to the slider's default
    // range and written back.
    slider.setNormalisableRange (row.range);
    slider.setDoubleClickReturnValue (true, row.doubleClickValue);
    slider.getValueObject().referTo (moduleTree.getPropertyAsValue (row.property, nullptr, false));
    slider.setLookAndFeel (&lookAndFeel);

    rowComponents.add (&label, &slider);
}

void KorvaneProcessorModuleEditorBase::layOutRowsInColumn()
{
    const auto count = rowComponents.size();
    const auto x = (getWidth() - rowWidth) / 2;
    // count is components, two per row: two rows in a height of 300 take 4 * 40 = 160 and start at
    // 70.
    const auto top = (getHeight() - count * rowHeight) / 2;

    for (int i = 0; i < count; ++i)
        rowComponents.getUnchecked (i)->setBounds (x, top + i * rowHeight, rowWidth, rowHeight);
}
