/*
 * Builds the equaliser's panel from two tables and lays it out. The constructor walks the knob
 * table and the toggle table and binds each control to a property of the module's tree, so an edit
 * reaches the filters through the tree and not by a direct call. One knob array holds frequencies,
 * Qs and gains in three index ranges; the tables, the offsets and the layout must all keep the
 * same band order.
 */
#include "Tonewick_core/equaliser/SimpleEQComponent.h"

#include "KX_dsp_modules/module_panels/PanelControls.h"
#include "Tonewick_core/equaliser/SimpleEQProcessor.h"

namespace kx
{
namespace
{
using EQ = SimpleEQProcessor;
using panel::skewForCentre;

// Index i < 7: band i's frequency; 7 ... 13: band (i - 7)'s Q; 14 ... 18: the gain of band (i - 13).
const std::array<panel::TreeKnob, SimpleEQComponent::numKnobs> knobSpecs { {
    { "Low Cut Freq", EQ::lowCutFreqId, 0.0, 500.0, 1.0, 0.0, skewForCentre (0.0, 500.0, 150.0) },
    { "Low Shelf Freq", EQ::lowShelfFreqId, 20.0, 1000.0, 1.0, 200.0, skewForCentre (20.0, 1000.0, 250.0) },
    { "Low Mid Peak Freq", EQ::lowMidPeakFreqId, 20.0, 20000.0, 1.0, 500.0, skewForCentre (20.0, 20000.0, 1000.0) },
    { "Mid Mid Peak Freq", EQ::midMidPeakFreqId, 20.0, 20000.0, 1.0, 1000.0, skewForCentre (20.0, 20000.0, 1000.0) },
    { "High Mid Peak Freq", EQ::highMidPeakFreqId, 20.0, 20000.0, 1.0, 4000.0, skewForCentre (20.0, 20000.0, 1000.0) },
    { "High Shelf Freq", EQ::highShelfFreqId, 1000.0, 22000.0, 1.0, 8000.0, skewForCentre (1000.0, 22000.0, 5000.0) },
    { "High Cut Freq", EQ::highCutFreqId, 1000.0, 22000.0, 1.0, 22000.0, skewForCentre (1000.0, 22000.0, 10000.0) },

    { "Low Cut Q", EQ::lowCutQId, 0.3, 3.0, 0.01, 1.0, skewForCentre (0.3, 3.0, 1.0) },
    { "Low Shelf Q", EQ::lowShelfQId, 0.18, 5.65, 0.01, 1.0, skewForCentre (0.18, 5.65, 1.0) },
    { "Low Mid Peak Q", EQ::lowMidPeakQId, 0.025, 40.0, 0.01, 1.0, skewForCentre (0.025, 40.0, 1.0) },
    { "Mid Mid Peak Q", EQ::midMidPeakQId, 0.025, 40.0, 0.01, 1.0, skewForCentre (0.025, 40.0, 1.0) },
    { "High Mid Peak Q", EQ::highMidPeakQId, 0.025, 40.0, 0.01, 1.0, skewForCentre (0.025, 40.0, 1.0) },
    { "High Shelf Q", EQ::highShelfQId, 0.18, 5.65, 0.01, 1.0, skewForCentre (0.18, 5.65, 1.0) },
    { "High Cut Q", EQ::highCutQId, 0.3, 3.0, 0.01, 1.0, skewForCentre (0.3, 3.0, 1.0) },

    { "Low Shelf Gain", EQ::lowShelfGainId, -12.0, 12.0, 0.1, 0.0 },
    { "Low Mid Peak Gain", EQ::lowMidPeakGainId, -12.0, 12.0, 0.1, 0.0 },
    { "Mid Mid Peak Gain", EQ::midMidPeakGainId, -12.0, 12.0, 0.1, 0.0 },
    { "High Mid Peak Gain", EQ::highMidPeakGainId, -12.0, 12.0, 0.1, 0.0 },
    { "High Shelf Gain", EQ::highShelfGainId, -12.0, 12.0, 0.1, 0.0 },
} };

// Indexed by band like the first seven knob specs; a swapped pair would make a toggle switch a
// band other than the one in its column.
const std::array<const juce::Identifier*, SimpleEQComponent::numBands> onIds {
    &EQ::lowCutOnId, &EQ::lowShelfOnId, &EQ::lowMidPeakOnId, &EQ::midMidPeakOnId,
    &EQ::highMidPeakOnId, &EQ::highShelfOnId, &EQ::highCutOnId
};

// Where the Q and gain ranges begin: 7 and 14. The low cut has no gain, so gain k belongs to band
// k + 1: knob 14 is band 1's gain, knob 9 is band 2's Q.
constexpr int qOffset = SimpleEQComponent::numBands, gainOffset = 2 * SimpleEQComponent::numBands;
} // namespace

SimpleEQComponent::SimpleEQComponent (KorvaneProcessorModuleBase& moduleToEdit)
    : ModulePanelBase (moduleToEdit)
{
    for (size_t i = 0; i < knobs.size(); ++i)
        panel::addTreeKnob (*this, knobLabels[i], knobs[i], knobSpecs[i], moduleTree, lookAndFeel,
                            panel::LabelStyle::plainAfterBinding);

    for (size_t band = 0; band < toggles.size(); ++band)
        panel::addTreeToggle (*this, toggleLabels[band], toggles[band], "On", *onIds[band], moduleTree,
                              juce::Justification::centredLeft);

    // Comes last: setSize calls resized() at once, and by then every control has been added.
    setSize (1000, 600);
}

void SimpleEQComponent::resized()
{
    // Seven columns of an eighth each leave a sixteenth free at both sides. At 1000 x 600 a column
    // is 125 wide, column 0 starts at 62 and the knob rows start at 66, 266 and 466.
    const auto columnWidth = getWidth() / 8;
    const auto columnX = [&] (int k) { return getWidth() / 16 + k * columnWidth; };
    const auto r = getHeight() / 9, t = getHeight() / 3;

    // Shifted one column right, which puts each gain above its own band's frequency and leaves the
    // columns of the two cuts empty in this row.
    for (int k = 0; k < numGains; ++k)
        knobs[(size_t) (gainOffset + k)].setBounds (columnX (k + 1), r, columnWidth - 10, columnWidth - 10);

    for (int k = 0; k < numBands; ++k)
    {
        // Fits between the gain and frequency rows: at 600 high it spans y = 201 to 251, 15 above
        // the frequency knob.
        toggles[(size_t) k].setBounds ((k + 1) * columnWidth - 20, r + t - 65, columnWidth - 20, 50);
        knobs[(size_t) k].setBounds (columnX (k), r + t, columnWidth - 20, columnWidth - 20);
        knobs[(size_t) (qOffset + k)].setBounds (columnX (k), r + 2 * t, columnWidth - 24, columnWidth - 24);
    }
}
} // namespace kx
