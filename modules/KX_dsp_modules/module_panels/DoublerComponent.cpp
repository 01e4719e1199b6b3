/*
 * Builds the doubler's panel from two tables and lays it out. The constructor binds each table row
 * to a property of the module's tree, ties two more knobs to host parameters and ends with
 * setSize(), which runs resized(). That cuts the panel into a bottom strip and three columns and
 * places the controls; attached labels follow their controls. paint() derives its frames from the
 * current size and positions, so they are right only after a layout.
 */
#include "KX_dsp_modules/module_panels/DoublerComponent.h"

#include "KX_dsp_modules/module_panels/PanelControls.h"

namespace kx
{
namespace
{
using Ids = DoublerProcessor;

// Row i sets up knobs[i], so the rows must keep the order of the Knob enum. Without a skew the
// travel is linear; for the allpass the skew is ln 0.5 / ln (900 / 9900), about 0.289, which puts
// 1000 Hz at mid-travel.
const std::array<panel::TreeKnob, DoublerComponent::numTreeKnobs> treeKnobs { {
    { "Pitch Left Cents", Ids::pitchLeftId, -100.0, 100.0, 0.01, 0.0 },
    { "Pitch Right Cents", Ids::pitchRightId, -100.0, 100.0, 0.01, 0.0 },
    { "Pitch Max Cents", Ids::pitchMaxId, 12.0, 20.0, 0.01, 18.0 },
    { "Delay Ramp Time", Ids::delayRampTimeId, 3.0, 50.0, 0.01, 30.0 },
    { "Delay Left", Ids::delayLeftId, 0.0, 30.0, 0.01, 0.0 },
    { "Delay Right", Ids::delayRightId, 0.0, 30.0, 0.01, 0.0 },
    { "Pan Left", Ids::panLeftId, -1.0, 1.0, 0.1, -1.0 },
    { "Pan Right", Ids::panRightId, -1.0, 1.0, 0.1, 1.0 },
    { "Wet Trim", Ids::wetTrimDBId, -12.0, 0.0, 0.1, 0.0 },
    { "Wet Gain", Ids::wetGainId, 0.0, 1.0, 0.01, 0.5 },
    { "Dry Gain", Ids::dryGainId, 0.0, 1.0, 0.01, 0.0 },
    { "Mod Depth", Ids::modDepthId, 0.0, 1.0, 0.01, 0.0 },
    { "Mod Start", Ids::modDepthStartId, 0.0, 1.0, 0.01, 0.5 },
    { "Mod Max", Ids::modDepthMaxId, 0.0, 1.0, 0.01, 1.0 },
    { "Mod Max Delay", Ids::modMaxDelayLengthId, 5.0, 50.0, 0.1, 10.0 },
    { "Mod LFO Freq", Ids::modLfoFreqId, 0.01, 0.5, 0.01, 0.05 },
    { "Allpass Freq", Ids::allPassFreqId, 100.0, 10000.0, 1.0, 1000.0, panel::skewForCentre (100.0, 10000.0, 1000.0) },
} };

// Shown, but moved only through the tree.
constexpr std::array<int, 6> disabledKnobs { DoublerComponent::pitchLeft, DoublerComponent::pitchRight,
                                             DoublerComponent::panLeft, DoublerComponent::panRight,
                                             DoublerComponent::wetGain, DoublerComponent::modDepth };

struct ToggleSpec
{
    const char* label;
    const juce::Identifier& property;
};

// Row i sets up toggles[i], so the rows must keep the order of the Toggle enum.
const std::array<ToggleSpec, DoublerComponent::numToggles> treeToggles { {
    { "Mute L", Ids::mute1Id },
    { "Mute L 0.5", Ids::mute1_05Id },
    { "Mute R", Ids::mute2Id },
    { "Mute R 0.5", Ids::mute2_05Id },
    { "Bypass Pitchers", Ids::bypassPitchersId },
    { "Bypass Modulators", Ids::bypassModulatorsId },
    { "Bypass Allpass", Ids::bypassAllPassId },
    { "Polarity", Ids::polarityId },
} };

constexpr int bottomStripHeight = 106;
// 29 px taller than the strip that holds the knobs, so that the frame also takes in the labels
// attached above them.
constexpr int modulationFrameHeight = 135;

// darker (0.4f) divides each colour channel by 1.4: blue's 255 becomes 182.
juce::Colour frameColour (juce::Colour named) { return named.darker (0.4f); }
} // namespace

DoublerComponent::DoublerComponent (KorvaneProcessorModuleBase& moduleToEdit, juce::AudioParameterFloat& amountParameter,
                                    juce::AudioParameterFloat& depthParameter)
    : ModulePanelBase (moduleToEdit)
{
    // Children given no look of their own, such as the toggles, inherit this one from the panel.
    setLookAndFeel (&lookAndFeel);

    for (int i = 0; i < numTreeKnobs; ++i)
        panel::addTreeKnob (*this, knobLabels[(size_t) i], knobs[(size_t) i], treeKnobs[(size_t) i], moduleTree,
                            lookAndFeel, panel::LabelStyle::centredFirst);

    for (auto index : disabledKnobs)
        knobs[(size_t) index].setEnabled (false);

    for (size_t i = 0; i < treeToggles.size(); ++i)
        panel::addTreeToggle (*this, toggleLabels[i], toggles[i], treeToggles[i].label, treeToggles[i].property,
                              moduleTree, juce::Justification::centred);

    addAndMakeVisible (windowLabel);
    addAndMakeVisible (windowBox);
    windowBox.setName (Ids::windowId.toString());
    windowLabel.setText ("Window", juce::dontSendNotification);
    windowLabel.setJustificationType (juce::Justification::centred);
    windowLabel.attachToComponent (&windowBox, false);
    windowBox.addItem ("Hann", 1);
    windowBox.addItem ("Welch", 2);
    windowBox.addItem ("Sine", 3);
    // Bound after the items exist, so that an id from 1 to 3 stored in the tree finds its item; an
    // unset property reads as 0, which selects nothing.
    windowBox.getSelectedIdAsValue().referTo (moduleTree.getPropertyAsValue (Ids::windowId, nullptr, false));
    windowBox.setLookAndFeel (&lookAndFeel);

    panel::addParameterKnob (*this, knobLabels[amount], knobs[amount], "Amount", amountParameter, amountAttachment, lookAndFeel);
    panel::addParameterKnob (*this, knobLabels[depth], knobs[depth], "Depth", depthParameter, depthAttachment, lookAndFeel);

    setSize (700, 810);
}

// Each removeFrom call cuts a cell off its rectangle and leaves the rest for the next, so the
// order of the statements is the layout. At 700 x 810 the columns are 704 px high and 233, 233 and
// 234 px wide.
void DoublerComponent::resized()
{
    auto area = getLocalBounds();
    const auto width = getWidth();

    auto bottom = area.removeFromBottom (juce::jmin (getHeight(), bottomStripHeight));
    auto left = area.removeFromLeft (width / 3);
    auto middle = area.removeFromLeft (width / 3);
    auto right = area;

    const auto place = [] (juce::Component& c, juce::Rectangle<int> cell, int size) {
        c.setBounds (panel::centredIn (cell, size, size));
    };

    place (knobs[pitchLeft], left.removeFromTop (160), 100);
    place (knobs[delayLeft], left.removeFromTop (140), 80);
    place (knobs[panLeft], left.removeFromTop (140), 80);
    for (auto toggle : { muteL, muteL05, bypassPitchers, bypassModulators })
        place (toggles[toggle], left.removeFromTop (40), 40);

    // withHeight() returns a copy, so this line and the next share the space under the toggles,
    // knob at the right and box at the left. At the default size the 80 px knob overhangs its 60
    // px high cell by 10 px above and below.
    place (knobs[pitchMax], left.withHeight (juce::jmin (60, left.getHeight())).removeFromRight (80), 80);
    windowBox.setBounds (panel::centredIn (left.withHeight (juce::jmin (65, left.getHeight())).removeFromLeft (120), 80, 40));

    place (knobs[pitchRight], right.removeFromTop (160), 100);
    place (knobs[delayRight], right.removeFromTop (140), 80);
    place (knobs[panRight], right.removeFromTop (140), 80);
    place (toggles[muteR], right.removeFromTop (40), 40);
    place (toggles[muteR05], right.removeFromTop (40), 40);
    // Cut from the left at the full remaining height, so the two toggles below start level with
    // the top of this cell, not under it.
    place (knobs[allpassFreq], right.removeFromLeft (100), 100);
    right.removeFromLeft (100); // the toggles' labels sit here
    right.removeFromLeft (20);
    place (toggles[bypassAllpass], right.removeFromTop (40), 40);
    place (toggles[polarity], right.removeFromTop (40), 40);

    middle.removeFromTop (30);
    place (knobs[amount], middle.removeFromTop (160), 120);
    place (knobs[depth], middle.removeFromTop (220), 100);
    auto middleLeft = middle.removeFromLeft (middle.getWidth() / 2);
    auto middleRight = middle;
    place (knobs[delayRampTime], middleLeft.removeFromTop (130), 100);
    place (knobs[wetTrim], middleRight.removeFromTop (130), 100);
    place (knobs[dryGain], middleLeft.removeFromTop (120), 100);
    place (knobs[wetGain], middleRight.removeFromTop (120), 100);

    // 140 px at a width of 700; the fifth knob takes whatever is left, which absorbs the rounding.
    const auto cellWidth = width / 5;
    for (auto knob : { modDepth, modStart, modMax, modMaxDelay })
        place (knobs[knob], bottom.removeFromLeft (cellWidth), 100);
    place (knobs[modLfoFreq], bottom, 100);
}

// Spans the middle column from above the Amount label to below the Depth knob. The label moves
// with its knob, so the frame follows changes made in resized().
juce::Rectangle<int> DoublerComponent::getPitchFrame() const
{
    const auto top = knobLabels[amount].getY() - 10;
    return { getWidth() / 3, top, juce::jmin (getWidth() / 3, getWidth() - getWidth() / 3),
             knobs[depth].getBottom() + 20 - top };
}

juce::Rectangle<int> DoublerComponent::getModulationFrame() const
{
    return getLocalBounds().removeFromBottom (juce::jmin (getHeight(), modulationFrameHeight));
}

juce::Rectangle<int> DoublerComponent::getAllpassFrame() const
{
    const auto topLeft = knobLabels[allpassFreq].getPosition();
    return juce::Rectangle<int>::leftTopRightBottom (topLeft.x, topLeft.y, toggles[bypassAllpass].getRight() - 8,
                                                      knobs[allpassFreq].getBottom() + 8);
}

// Fills with black in place of the base's window colour. JUCE paints a component before its
// children, so the frames lie under the controls.
void DoublerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    g.setColour (frameColour (juce::Colours::green));
    g.drawRect (getPitchFrame(), 2);
    g.setColour (frameColour (juce::Colours::blue));
    g.drawRect (getModulationFrame(), 1);
    g.setColour (frameColour (juce::Colours::purple));
    g.drawRect (getAllpassFrame(), 1);
}
} // namespace kx
