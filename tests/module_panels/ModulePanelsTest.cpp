/*
 * Builds the panels of several audio modules without opening a window and checks where their
 * controls sit, what ranges they carry and how they stay tied to the data behind them. Controls
 * are looked up by component name through child, so renaming one breaks its test. Two kinds of
 * binding are covered: controls tied to properties of a module's tree, and controls tied to plugin
 * parameters. Changes made at a control are read back from the tree or parameter; changes made
 * behind the panel are read from the control after pumpMessages has let the message loop run.
 * Modules and parameters are declared before their panel, so they are destroyed after it.
 */
#include <gtest/gtest.h>

#include "KX_dsp_modules/module_panels/DoublerComponent.h"
#include "KX_dsp_modules/module_panels/PannerComponent.h"
#include "KX_dsp_modules/module_panels/PitcherComponent.h"
#include "KX_dsp_modules/module_panels/SignalsmithReverbComponent.h"
#include "KX_dsp_modules/panner/PannerProcessor.h"
#include "Tonewick_core/equaliser/SimpleEQComponent.h"
#include "Tonewick_core/equaliser/SimpleEQProcessor.h"

#include <cmath>

namespace
{
/** A module with a tree and nothing else: the panels of modules this product does not build bind to it. */
class PanelTestModule : public KorvaneProcessorModuleBase
{
public:
    PanelTestModule()
        : KorvaneProcessorModuleBase ("PanelTest", 0, BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                                        .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

// Searches direct children only and needs both the name and the type to match; a child with the
// right name but another type is passed over. A miss records a non-fatal failure and still returns
// a usable component, so the rest of the test runs on instead of dereferencing null.
template <typename ComponentType = juce::Component>
ComponentType& child (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            if (auto* typed = dynamic_cast<ComponentType*> (c))
                return *typed;

    ADD_FAILURE() << "no child named " << name;
    // Static because the returned reference must outlive this call. It is built on the first miss
    // for a given type and shared by later misses, so state set on it carries over.
    static ComponentType none;
    return none;
}

// Calls the handler directly instead of simulating presses, which works for a component that is
// not on screen. On a slider this applies the double-click return value, if one is enabled.
void doubleClick (juce::Component& target)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0.0f, 0.0f,
                              0.0f, 0.0f, &target, &target, now, { 5.0f, 5.0f }, now, 2, false);
    target.mouseDoubleClick (e);
}

// Runs the JUCE message loop for 50 ms so that posted work, such as value change callbacks and
// triggered clicks, is delivered. Without it a check straight after the change would still see the
// old state. Must be called on the message thread.
void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

juce::AudioParameterFloat makeFloat (const char* id, float start, float end, float value)
{
    // Parameters can be neither copied nor moved, so this has to return the freshly constructed
    // object itself, which is then built in the caller's variable. Storing it in a named local
    // first would not compile.
    return juce::AudioParameterFloat (juce::ParameterID { id, 1 }, id, { start, end }, value);
}
} // namespace

//==============================================================================
TEST (SimpleEQPanel, PlacesEveryControlByTheColumnFormulas)
{
    kx::SimpleEQProcessor eq;
    std::unique_ptr<juce::AudioProcessorEditor> panel (eq.createEditor());
    // The cast gives null for a missing editor as well as for one of another type, and ASSERT
    // stops the test before the panel is dereferenced below.
    ASSERT_NE (dynamic_cast<kx::SimpleEQComponent*> (panel.get()), nullptr);
    ASSERT_TRUE (eq.hasEditor());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));

    // 1000 x 600: columns at 62 + 125 k, rows at 66 (gains), 266 (frequencies), 466 (Q); toggles at 201.
    struct Case { const char* name; juce::Rectangle<int> bounds; };
    // Worked places: highShelfGain is in column k = 5, so x = 62 + 125 * 5 = 687; midMidPeakQ is
    // in column 3, so x = 62 + 375 = 437. The sizes differ by row: 115 for gains, 105 for
    // frequencies, 101 for Q.
    const Case cases[] = {
        { "lowShelfGain", { 187, 66, 115, 115 } },      { "highShelfGain", { 687, 66, 115, 115 } },
        { "lowCutOn", { 105, 201, 105, 50 } },          { "highCutOn", { 855, 201, 105, 50 } },
        { "lowCutFreq", { 62, 266, 105, 105 } },        { "highCutFreq", { 812, 266, 105, 105 } },
        { "lowCutQ", { 62, 466, 101, 101 } },           { "midMidPeakQ", { 437, 466, 101, 101 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (child (*panel, c.name).getBounds(), c.bounds) << c.name;

    // Shrunk far below the layout's sums, every control keeps its computed (overlapping) place.
    panel->setSize (160, 90); // columns 20 wide from 10; r = 10, t = 30
    // Both sizes fit a toggle width of the column less 20 and a top of t + r - 65: here 20 - 20 =
    // 0 and 30 + 10 - 65 = -25, at full size 125 - 20 = 105 and 200 + 66 - 65 = 201. Negative
    // places and zero widths are expected, not clamped.
    EXPECT_EQ (child (*panel, "lowCutOn").getBounds(), juce::Rectangle<int> (0, -25, 0, 50));
    // Column 6 and the third row: x = 10 + 6 * 20 = 130, y = 2 * 30 + 10 = 70.
    EXPECT_EQ (child (*panel, "highCutQ").getPosition(), juce::Point<int> (130, 70));
}

TEST (SimpleEQPanel, KnobsCarryTheirRangesSkewsAndDefaultsIntoTheTree)
{
    kx::SimpleEQProcessor eq;
    std::unique_ptr<juce::AudioProcessorEditor> panel (eq.createEditor());
    auto& tree = eq.getModuleTree();

    // The centre is the value at half of the knob's travel, which pins down the skew without
    // naming it. A gain of -12 to 12 with centre 0 is therefore linear.
    struct Case { const char* name; double start, end, step, centre, defaultValue; };
    const Case cases[] = {
        { "lowCutFreq", 0, 500, 1, 150, 0 },          { "lowCutQ", 0.3, 3, 0.01, 1, 1 },
        { "lowShelfFreq", 20, 1000, 1, 250, 200 },     { "lowShelfGain", -12, 12, 0.1, 0, 0 },
        { "lowShelfQ", 0.18, 5.65, 0.01, 1, 1 },       { "lowMidPeakFreq", 20, 20000, 1, 1000, 500 },
        { "lowMidPeakQ", 0.025, 40, 0.01, 1, 1 },      { "midMidPeakFreq", 20, 20000, 1, 1000, 1000 },
        { "highMidPeakFreq", 20, 20000, 1, 1000, 4000 }, { "highMidPeakGain", -12, 12, 0.1, 0, 0 },
        { "highShelfFreq", 1000, 22000, 1, 5000, 8000 }, { "highCutFreq", 1000, 22000, 1, 10000, 22000 },
        { "highCutQ", 0.3, 3, 0.01, 1, 1 },
    };

    for (const auto& c : cases)
    {
        auto& knob = child<juce::Slider> (*panel, c.name);
        EXPECT_DOUBLE_EQ (knob.getMinimum(), c.start) << c.name;
        EXPECT_DOUBLE_EQ (knob.getMaximum(), c.end) << c.name;
        EXPECT_DOUBLE_EQ (knob.getInterval(), c.step) << c.name;
        // The tolerance grows with the range, since the skew is applied through powers: for 20 to
        // 20000 it is about 0.02.
        EXPECT_NEAR (knob.proportionOfLengthToValue (0.5), c.centre, 1e-6 * (c.end - c.start)) << c.name;
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);

        // A double-click returns the knob, and so the module's tree, to the table's default.
        knob.setValue (c.end);
        // Read without pumping: a knob writes to the tree at once, while a change in the tree
        // reaches the knob only through the message loop.
        EXPECT_DOUBLE_EQ ((double) tree[juce::Identifier (c.name)], c.end) << c.name;
        // (on a grid of steps counted from the range's start: 1 lands on 1.005 for 0.025 ... 40)
        doubleClick (knob);
        // Half a step is the most that snapping can move a default. For 0.025 to 40, (1 - 0.025) /
        // 0.01 = 97.5 steps, exactly between two grid points, so the extra 1e-9 covers rounding.
        EXPECT_NEAR ((double) tree[juce::Identifier (c.name)], c.defaultValue, c.step / 2 + 1e-9) << c.name;
    }

    // The skew that puts 1 at the middle of 0.025 to 40 is ln 0.5 / ln (0.975 / 39.975) = ln 2 /
    // ln 41, about 0.18665.
    EXPECT_NEAR (child<juce::Slider> (*panel, "midMidPeakQ").getSkewFactor(), 0.18665241123894336, 1e-12);
    // The number of decimals follows from the step: 0.1 shows one, 0.01 shows two.
    EXPECT_EQ (child<juce::Slider> (*panel, "lowShelfGain").getNumDecimalPlacesToDisplay(), 1);
    EXPECT_EQ (child<juce::Slider> (*panel, "lowCutQ").getNumDecimalPlacesToDisplay(), 2);
}

TEST (SimpleEQPanel, TogglesAndKnobsFollowTheTreeBothWays)
{
    kx::SimpleEQProcessor eq;
    std::unique_ptr<juce::AudioProcessorEditor> panel (eq.createEditor());
    auto& tree = eq.getModuleTree();

    auto& toggle = child<juce::ToggleButton> (*panel, "midMidPeakOn");
    // Forces a known off state first, so the click below can only turn the toggle on.
    tree.setProperty (kx::SimpleEQProcessor::midMidPeakOnId, false, nullptr);
    pumpMessages();
    EXPECT_FALSE (toggle.getToggleState());
    toggle.triggerClick();
    pumpMessages();
    EXPECT_TRUE ((bool) tree[kx::SimpleEQProcessor::midMidPeakOnId]);

    // A change made elsewhere reaches the knob on the message thread.
    tree.setProperty (kx::SimpleEQProcessor::highShelfGainId, -6.5, nullptr);
    pumpMessages();
    EXPECT_DOUBLE_EQ (child<juce::Slider> (*panel, "highShelfGain").getValue(), -6.5);
}

//==============================================================================
TEST (DoublerPanel, LaysOutItsColumnsAndBindsTheTree)
{
    PanelTestModule module;
    auto amount = makeFloat ("amount", 0.0f, 1.0f, 0.3f), depth = makeFloat ("depth", 0.0f, 1.0f, 0.6f);
    kx::DoublerComponent panel (module, amount, depth);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 700, 810));

    // Columns of 233, 233 and 234 pixels over a bottom strip of 106.
    struct Case { const char* name; juce::Rectangle<int> bounds; };
    // Controls are centred in their columns: pitchLeft at (233 - 100) / 2 = 66, pitchRight at 466
    // + (234 - 100) / 2 = 533. The middle column is halved for its lower knobs: 233 + (116 - 100)
    // / 2 = 241, and 116 further on, 357.
    const Case cases[] = {
        { "pitchLeft", { 66, 30, 100, 100 } },        { "delayLeft", { 76, 190, 80, 80 } },
        { "mute1", { 96, 440, 40, 40 } },             { "bypassModulators", { 96, 560, 40, 40 } },
        { "pitchMax", { 153, 590, 80, 80 } },         { "window", { 20, 612, 80, 40 } },
        { "pitchRight", { 533, 30, 100, 100 } },      { "mute2_05", { 563, 480, 40, 40 } },
        { "allPassFreq", { 466, 562, 100, 100 } },    { "bypassAllPass", { 673, 520, 40, 40 } },
        { "polarity", { 673, 560, 40, 40 } },         { "Amount", { 289, 50, 120, 120 } },
        { "Depth", { 299, 250, 100, 100 } },          { "delayRampTime", { 241, 425, 100, 100 } },
        { "wetTrimDB", { 357, 425, 100, 100 } },      { "dryGain", { 241, 550, 100, 100 } },
        { "modDepth", { 20, 707, 100, 100 } },        { "modLfoFreq", { 580, 707, 100, 100 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (child (panel, c.name).getBounds(), c.bounds) << c.name;

    EXPECT_EQ (panel.getModulationFrame(), juce::Rectangle<int> (0, 675, 700, 135));

    auto& tree = module.getModuleTree();
    auto& box = child<juce::ComboBox> (panel, "window");
    box.setSelectedId (2); // "Welch"
    // The tree holds the box's item id, not a zero-based index.
    EXPECT_EQ ((int) tree[kx::DoublerProcessor::windowId], 2);

    auto& allpass = child<juce::Slider> (panel, "allPassFreq");
    EXPECT_NEAR (allpass.proportionOfLengthToValue (0.5), 1000.0, 1e-6);
    doubleClick (allpass);
    EXPECT_DOUBLE_EQ ((double) tree[kx::DoublerProcessor::allPassFreqId], 1000.0);

    // A knob the panel disables still follows its property.
    auto& panLeft = child<juce::Slider> (panel, "panLeft");
    EXPECT_FALSE (panLeft.isEnabled());
    tree.setProperty (kx::DoublerProcessor::panLeftId, 0.4, nullptr);
    pumpMessages();
    EXPECT_DOUBLE_EQ (panLeft.getValue(), 0.4);

    // The parameter knobs move their parameters and have no double-click value.
    auto& amountKnob = child<juce::Slider> (panel, "Amount");
    EXPECT_FALSE (amountKnob.isDoubleClickReturnEnabled());
    amountKnob.setValue (0.8, juce::sendNotificationSync);
    // The synchronous notification runs the slider's listeners inside setValue, so the parameter
    // can be read without pumping.
    EXPECT_FLOAT_EQ (amount.get(), 0.8f);
}

TEST (ParameterPanels, PlaceTheirKnobsAndFollowTheirParameters)
{
    PanelTestModule module;

    {
        auto wet = makeFloat ("wet", 0.0f, 1.0f, 0.5f), maxWet = makeFloat ("maxWet", 0.0f, 1.0f, 1.0f);
        kx::SignalsmithReverbComponent reverb (module, wet, maxWet);
        EXPECT_EQ (reverb.getBounds(), juce::Rectangle<int> (0, 0, 200, 400));
        EXPECT_EQ (child (reverb, "Wet").getBounds(), juce::Rectangle<int> (50, 45, 100, 110));
        // The panel is two 200 x 200 halves, so this knob sits exactly 200 below the first; within
        // a half, y = (200 - 110) / 2 = 45.
        EXPECT_EQ (child (reverb, "Max Wet").getBounds(), juce::Rectangle<int> (50, 245, 100, 110));
    }

    {
        auto pitch = makeFloat ("pitch", -12.0f, 12.0f, 0.0f), maxDelay = makeFloat ("maxDelayMS", 1.0f, 50.0f, 10.0f);
        juce::AudioParameterChoice window (juce::ParameterID { "windowFunction", 3 }, "Window", { "Hann", "Welch", "Sine" }, 1);
        kx::PitcherComponent pitcher (module, pitch, maxDelay, window);
        EXPECT_EQ (pitcher.getBounds(), juce::Rectangle<int> (0, 0, 200, 200));

        // The centred 100 x 100 area: its lowest 120 pixels (more than it has) hold the box.
        EXPECT_EQ (child (pitcher, "Window Function").getBounds(), juce::Rectangle<int> (30, 80, 140, 40));
        // The box has used up the whole area, leaving an empty strip at y = 50. A knob 100 high
        // centred on that starts at 50 - 50 = 0 and overlaps the box.
        EXPECT_EQ (child (pitcher, "Pitch").getBounds(), juce::Rectangle<int> (50, 0, 100, 100));

        auto& box = child<juce::ComboBox> (pitcher, "Window Function");
        EXPECT_EQ (box.getNumItems(), 3);
        // Item ids are the choice index plus one, because JUCE reserves id 0 for no selection:
        // index 1 gives id 2, and index 2 below gives id 3.
        EXPECT_EQ (box.getSelectedId(), 2); // opens on the parameter's choice
        window = 2;
        pumpMessages();
        EXPECT_EQ (box.getSelectedId(), 3);
    }
}

TEST (PannerPanel, IsTheModulesEditorAndShowsThePansText)
{
    auto parameters = kx::PannerProcessor::getParameters();
    // The reference cast throws if the first parameter has another type, which fails the test. The
    // parameters variable stays in scope for as long as pan is used.
    auto& pan = dynamic_cast<juce::AudioParameterFloat&> (*parameters.front());
    kx::PannerProcessor panner (pan);

    ASSERT_TRUE (panner.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> panel (panner.createEditor());
    ASSERT_NE (dynamic_cast<kx::PannerComponent*> (panel.get()), nullptr);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 200, 200));

    auto& knob = child<juce::Slider> (*panel, "Pan");
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (50, 45, 100, 110));

    knob.setValue (-40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (pan.get(), -40.0f);
    // These calls only format a value; the knob itself stays at -40.
    EXPECT_EQ (knob.getTextFromValue (0.0), ">C<");
    EXPECT_TRUE (knob.getTextFromValue (25.0).endsWith (">"));
}
