#include "Tonewick_core/module_editors/CabProcessorEditor.h"

#include "Tonewick_core/cabinet/CabProcessor.h"

CabProcessorEditor::CabProcessorEditor (KorvaneProcessorModuleBase& moduleToEdit)
    : KorvaneProcessorModuleEditorBase (moduleToEdit)
{
    addRow (convolutionOutLabel, convolutionOutSlider,
            { "Convolution Out", CabProcessor::convolutionOutId, { -12.0, 12.0, 0.1, 1.0 }, (double) CabProcessor::defaultTrimDB },
            lookAndFeel);

    setResizable (true, true);
    setSize (400, 300);
}

CabProcessorEditor::~CabProcessorEditor()
{
    convolutionOutLabel.setLookAndFeel (nullptr);
    convolutionOutSlider.setLookAndFeel (nullptr);
}

void CabProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
}

void CabProcessorEditor::resized()
{
    layOutRowsInColumn();
}
