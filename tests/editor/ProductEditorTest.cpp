/*
 * Runs a real TonewickEditor on a real TonewickProcessor and checks that skin controls, parameters
 * and stored settings stay in step. Tests look a control up by its binding row or its name, move
 * it and read the parameter, or set the parameter as a host would and read the control. The
 * fixture redirects the settings store before the first test runs. Processors are declared before
 * their editors, so an editor is destroyed first, also when an ASSERT leaves a test early. Where a
 * fade or a display check depends on the timer, the test stops it and calls timerCallback()
 * itself.
 */
#include <gtest/gtest.h>

#include "KX_core/settings/SettingsKeys.h"
#include "KX_core/settings/SettingsManager.h"
#include "TonewickProcessor.h"
#include "common/ProcessorTestSupport.h"
#include "editor/TonewickEditor.h"
#include "KX_core/tuner_display/TunerComponent.h"
#include "kx_ui_loader/components/KnobComponent.h"
#include "kx_ui_loader/components/SwitchComponent.h"
#include "kx_ui_loader/loader/PackedAssetImageLoader.h"
#include "nimbleworks/packedassets/DefaultSource.h"

#include <cstdlib>

using TonewickGemel::SkinBindingKind;
using TonewickGemel::SkinPanel;
using test_support::layoutOf;

namespace
{
/** Keeps the settings store in a folder of its own, so the user's file is never touched. */
class ProductEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // TemporaryFile only picks an unused path, so the folder has to be created. It is static
        // so that the object lasts for the whole run, not just for this set-up.
        static juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
        // A manager created earlier would have been set up before the variable changed. Dropping
        // it makes the next getInstance() start with the new folder in place.
        SettingsManager::deleteInstance();
    }

    static juce::Component* boundComponent (TonewickEditor& editor, const TonewickGemel::SkinBinding& row)
    {
        // Several tests ask for effects bindings before the FX button was ever clicked, so they
        // rely on getFxBindings() providing them without the panel being shown. Null here means
        // that the panel has no bindings or that no component is bound under that name.
        const auto* set = row.panel == SkinPanel::main ? editor.getMainBindings() : editor.getFxBindings();
        return set != nullptr ? set->getBoundComponent (row.componentName) : nullptr;
    }

    static float normalised (TonewickProcessor& p, const juce::String& id) { return p.parameters.getParameter (id)->getValue(); }
};

/** Moves a bound control to the far end of its range (or toggles it) as a user would. */
void moveControl (juce::Component& component, bool toTop)
{
    // The synchronous notification runs the listeners before the call returns, so a test can read
    // the parameter on its next line. JUCE sends nothing when the value doesn't change, so a
    // control must not already stand at the end it is moved to.
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
        slider->setValue (toTop ? slider->getMaximum() : slider->getMinimum(), juce::sendNotificationSync);
    else if (auto* button = dynamic_cast<juce::Button*> (&component))
        button->setToggleState (toTop, juce::sendNotificationSync);
}

bool controlIsAtTop (juce::Component& component)
{
    // Compared exactly: a normalised 1.0 has to land on the slider's maximum itself, not near it.
    if (auto* slider = dynamic_cast<juce::Slider*> (&component))
        return slider->getValue() == slider->getMaximum();
    // The component must be a slider or a button, since the result of this cast is used without a
    // check.
    return dynamic_cast<juce::Button*> (&component)->getToggleState();
}
} // namespace

TEST_F (ProductEditor, FirstRunTurnsValuePopupsOffAndKeepsTheUsersChoiceLater)
{
    auto* settings = SettingsManager::getInstance();
    // Without a stored value the next call counts as a first run. It then stores true, and because
    // the setting says "off", the global flag becomes false.
    settings->removeSetting (VALUE_POPUPS_OFF);

    TonewickEditor::applyValuePopupSetting();
    EXPECT_TRUE (settings->getBoolSettingFor (VALUE_POPUPS_OFF));
    EXPECT_FALSE (PopupLabelAttachment::globalPopupLabelsEnabled);

    // Stands for the user's later choice. The second call finds a stored value, so it must apply
    // it and not write the first-run default over it.
    settings->setBoolSetting (VALUE_POPUPS_OFF, false);
    TonewickEditor::applyValuePopupSetting();
    EXPECT_FALSE (settings->getBoolSettingFor (VALUE_POPUPS_OFF));
    EXPECT_TRUE (PopupLabelAttachment::globalPopupLabelsEnabled);
}

TEST_F (ProductEditor, CreateEditorGivesTheProductEditorWithBothSkinsBound)
{
    TonewickProcessor processor;
    // The caller owns the returned editor. Holding it in a unique_ptr declared after the processor
    // closes it before the processor goes.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* product = dynamic_cast<TonewickEditor*> (editor.get());
    ASSERT_NE (product, nullptr);

    for (const auto& row : TonewickGemel::getSkinBindings())
        EXPECT_NE (boundComponent (*product, row), nullptr) << row.componentName;

    EXPECT_EQ (processor.skinComponent.getParentComponent(), product);
    EXPECT_FALSE (product->isShowingFXPanel());
    EXPECT_GT (product->getFxLoader().getNumComponents(), 5);
    EXPECT_EQ (product->getFxLoader().getComponent ("Reverb LEDBtn") != nullptr, true);

    // The product's own smoothing of the tuner display.
    auto* tuner = product->getTunerDisplay();
    ASSERT_NE (tuner, nullptr);
    EXPECT_FLOAT_EQ (tuner->glideTimes.rise, 0.24f);
    EXPECT_FLOAT_EQ (tuner->glideTimes.fall, 0.692f);
    EXPECT_FLOAT_EQ (tuner->glideTimes.release, 0.217f);
    // The skin component is a member of the processor and outlives the editor. Closing must detach
    // it, so that the next editor can take it as its child.
    editor.reset();
    EXPECT_EQ (processor.skinComponent.getParentComponent(), nullptr);
}

TEST_F (ProductEditor, EveryBindingMovesItsParameterAndFollowsTheHost)
{
    TonewickProcessor processor;
    TonewickEditor editor (processor);

    for (const auto& row : TonewickGemel::getSkinBindings())
    {
        // An empty id means that no parameter stands behind the control, so there is nothing to
        // compare.
        if (*row.parameterId == 0)
            continue;
        SCOPED_TRACE (row.componentName);
        auto* component = boundComponent (editor, row);
        ASSERT_NE (component, nullptr);
        auto* parameter = processor.parameters.getParameter (row.parameterId);

        // Going to the top and then to the bottom makes at least the second move a real change. It
        // also leaves the control at the bottom, so that the host's step to 1.0 below has
        // something to move.
        moveControl (*component, true);
        EXPECT_NEAR (parameter->getValue(), 1.0f, 1.0e-6f);
        moveControl (*component, false);
        EXPECT_NEAR (parameter->getValue(), 0.0f, 1.0e-6f);

        parameter->setValueNotifyingHost (1.0f); // host automation, on the message thread
        EXPECT_TRUE (controlIsAtTop (*component));
        parameter->setValueNotifyingHost (0.0f);
        EXPECT_FALSE (controlIsAtTop (*component));
    }

    for (auto [id, knob] : { std::pair<const char*, juce::Slider*> { "pan", &editor.getPanKnob() }, { "Room", &editor.getRoomKnob() } })
    {
        SCOPED_TRACE (id);
        auto* parameter = processor.parameters.getParameter (id);
        // 0.25 shows the direction, which 0.5 could not: the room knob goes to 0.25 of its travel,
        // the pan knob to 0.75.
        parameter->setValueNotifyingHost (0.25f);
        EXPECT_NEAR (knob->valueToProportionOfLength (knob->getValue()), id == juce::String ("pan") ? 0.75 : 0.25, 1.0e-3);
        // The pan parameter's normalised value runs from full right to full left.
        knob->setValue (knob->getMaximum(), juce::sendNotificationSync);
        // Checked in two ways: the parameter holds the knob's own value converted by its range,
        // and that comes to 0 for pan and 1 for room.
        EXPECT_NEAR (parameter->getValue(), parameter->convertTo0to1 ((float) knob->getMaximum()), 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), id == juce::String ("pan") ? 0.0f : 1.0f, 1.0e-6f);
    }
}

TEST_F (ProductEditor, OpeningMovesNoParameterAndShowsTheirValues)
{
    TonewickProcessor processor;
    const std::pair<const char*, float> values[] = { { "Amp-Gain", 0.37f }, { "Intensity", 0.81f }, { "Room", 0.257f }, { "Bypass", 0.0f } };
    // Set before the editor exists. Attaching a control can write its rounded or initial value
    // back to the parameter, and the tight tolerance after opening would show that.
    for (auto [id, v] : values)
        processor.parameters.getParameter (id)->setValueNotifyingHost (v);

    TonewickEditor editor (processor);
    for (auto [id, v] : values)
        EXPECT_NEAR (normalised (processor, id), v, 1.0e-6f) << id;

    // "Volume Knob" is the control for "Amp-Gain", so it has to show the 0.37 set above.
    auto* volume = dynamic_cast<juce::Slider*> (editor.getMainBindings()->getBoundComponent ("Volume Knob"));
    ASSERT_NE (volume, nullptr);
    EXPECT_NEAR (volume->valueToProportionOfLength (volume->getValue()), 0.37, 1.0e-3);
    // Power off at open: the lit background and the lamp start dark, with no fade to watch.
    ASSERT_NE (editor.getLedBackground(), nullptr);
    EXPECT_EQ (editor.getLedBackground()->getAlpha(), 0.0f);
}

TEST_F (ProductEditor, PanelButtonsSwitchPanelsAndKeepTheStripAbove)
{
    TonewickProcessor processor;
    TonewickEditor editor (processor);
    auto* fxButton = dynamic_cast<juce::Button*> (editor.getMainBindings()->getBoundComponent ("FX Button"));
    auto* mainButton = dynamic_cast<juce::Button*> (editor.getFxBindings()->getBoundComponent ("Main Button"));
    ASSERT_NE (fxButton, nullptr);
    ASSERT_NE (mainButton, nullptr);

    // Calls the handler directly, with no mouse event or message loop, so the panel has switched
    // by the next line. An empty onClick would throw here.
    fxButton->onClick();
    EXPECT_TRUE (editor.isShowingFXPanel());
    EXPECT_FALSE (processor.skinComponent.isVisible());
    // A higher child index is painted further in front. The room knob's parent is the strip, and
    // it must stay above the effects panel or that panel would cover it.
    const int fxIndex = editor.getIndexOfChildComponent (&editor.getFxPanel());
    const int footerIndex = editor.getIndexOfChildComponent (editor.getRoomKnob().getParentComponent());
    EXPECT_GT (footerIndex, fxIndex);

    mainButton->onClick();
    EXPECT_FALSE (editor.isShowingFXPanel());
    EXPECT_TRUE (processor.skinComponent.isVisible());
    // Index 0 is the very back, so the amplifier skin covers none of the editor's other children
    // when it returns.
    EXPECT_EQ (editor.getIndexOfChildComponent (&processor.skinComponent), 0);
}

// Opening waits only for the amplifier panel: the effects panel is built when first shown, and
// then shows what the host set meanwhile and moves its parameters.
TEST_F (ProductEditor, EffectsPanelIsBuiltWhenFirstShownWithTheCurrentValues)
{
    TonewickProcessor processor;
    TonewickEditor editor (processor);
    // Until the click, the test uses only the main bindings. Asking for the effects bindings could
    // build the panel and defeat this check.
    EXPECT_FALSE (editor.isFXPanelBuilt());

    std::vector<std::pair<const TonewickGemel::SkinBinding*, juce::RangedAudioParameter*>> effects;
    // The list keeps pointers to the rows, so the binding table must outlive this loop; a table
    // returned by value would leave them dangling.
    for (const auto& row : TonewickGemel::getSkinBindings())
        if (row.panel == SkinPanel::effects && *row.parameterId != 0)
            effects.emplace_back (&row, processor.parameters.getParameter (row.parameterId));
    ASSERT_FALSE (effects.empty());
    for (auto& [row, parameter] : effects)
        parameter->setValueNotifyingHost (1.0f);
    // A host change to an effects parameter must not build the panel either.
    EXPECT_FALSE (editor.isFXPanelBuilt());

    auto* fxButton = dynamic_cast<juce::Button*> (editor.getMainBindings()->getBoundComponent ("FX Button"));
    ASSERT_NE (fxButton, nullptr);
    fxButton->onClick();
    ASSERT_TRUE (editor.isFXPanelBuilt());
    EXPECT_TRUE (editor.isShowingFXPanel());
    EXPECT_EQ (editor.getFxPanel().getBounds(), editor.getLocalBounds());

    for (auto& [row, parameter] : effects)
    {
        SCOPED_TRACE (row->componentName);
        auto* component = boundComponent (editor, *row);
        ASSERT_NE (component, nullptr);
        EXPECT_TRUE (controlIsAtTop (*component));
    }

    // Some controls share a parameter: each is moved on its own.
    for (auto& [row, parameter] : effects)
    {
        SCOPED_TRACE (row->componentName);
        moveControl (*boundComponent (editor, *row), false);
        EXPECT_NEAR (parameter->getValue(), 0.0f, 1.0e-6f);
        // Puts the parameter back at the top for the next control that shares it. Otherwise that
        // control would already stand at the bottom, its move would send no change, and the check
        // would prove nothing.
        parameter->setValueNotifyingHost (1.0f);
    }
}

TEST_F (ProductEditor, PanKnobShowsOnlyForMonoInputToStereoOutput)
{
    struct Case { int inputs, outputs; bool mono; bool visible; };
    // The output must be stereo and the input mono, either through the mono switch (2 in, 2 out)
    // or through a one-channel bus with the switch off (1 in, 2 out). With a mono output there is
    // nothing to pan, so 1 in, 1 out hides the knob.
    for (const auto c : { Case { 2, 2, false, false }, Case { 1, 1, true, false }, Case { 2, 2, true, true }, Case { 1, 2, false, true } })
    {
        SCOPED_TRACE (juce::String (c.inputs) + " in, " + juce::String (c.outputs) + " out, mono " + juce::String ((int) c.mono));
        TonewickProcessor processor;
        // The layout is set before prepareToPlay() and the editor is opened last, so it reads a
        // finished channel setup.
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (c.inputs, c.outputs)));
        processor.setMonoOn (c.mono);
        processor.prepareToPlay (48000.0, 128);
        TonewickEditor editor (processor);
        EXPECT_EQ (editor.getPanKnob().isVisible(), c.visible);
        EXPECT_EQ (editor.getPanKnob().isEnabled(), c.visible);
        EXPECT_EQ (editor.getPanLabel().isVisible(), c.visible);
    }

    // Switching a stereo processor to mono input while the editor is open shows the knob.
    TonewickProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (2, 2)));
    processor.setMonoOn (false);
    processor.prepareToPlay (48000.0, 128);
    TonewickEditor editor (processor);
    EXPECT_FALSE (editor.getPanKnob().isVisible());
    processor.setMonoOn (true);
    // The open editor must have followed by the time this returns, since no message loop runs
    // before the check.
    processor.refreshChannelConfig();
    EXPECT_TRUE (editor.getPanKnob().isVisible());
}

TEST_F (ProductEditor, RoomKnobDimsAndIgnoresClicksWhileNoCabinetPlays)
{
    TonewickProcessor processor;
    TonewickEditor editor (processor);
    auto& room = editor.getRoomKnob();
    EXPECT_TRUE (room.isEnabled());
    EXPECT_EQ (room.getAlpha(), 1.0f);

    // A ValueTree calls its listeners inside setProperty(), so the knob can be checked at once.
    // The last argument is the undo manager, which isn't used here.
    processor.guiState.setProperty (TonewickProcessorBase::cabIsOffPropertyId, true, nullptr);
    EXPECT_FALSE (room.isEnabled());
    EXPECT_FALSE (editor.getRoomLabel().isEnabled());
    EXPECT_NEAR (room.getAlpha(), 0.4f, 1.0e-6f);
    EXPECT_NEAR (editor.getRoomLabel().getAlpha(), 0.4f, 1.0e-6f);
    // Both start as true so that a false can only come from the component, which writes its answer
    // into them.
    bool self = true, children = true;
    room.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    processor.guiState.setProperty (TonewickProcessorBase::cabIsOffPropertyId, false, nullptr);
    EXPECT_TRUE (room.isEnabled());
    EXPECT_EQ (room.getAlpha(), 1.0f);
}

TEST_F (ProductEditor, ValueLabelsReadAsAPersonWould)
{
    // Rounds to the nearest whole percent: 25.7 becomes 26, and 0.4 becomes 0.
    EXPECT_EQ (TonewickGemel::formatRoomValue (0.257f), "26%");
    EXPECT_EQ (TonewickGemel::formatRoomValue (0.004f), "0%");
    EXPECT_EQ (TonewickGemel::formatRoomValue (1.0f), "100%");

    TonewickProcessor processor;
    TonewickEditor editor (processor);
    // At a height of 713, v is about 32.4 px: the room label is then about 57 px wide, the volume
    // label about 52 px, and its gap about 6.5 px.
    const float v = 0.0455f * (float) editor.getHeight();
    auto* room = editor.getRoomKnobPopup();
    ASSERT_NE (room, nullptr);
    ASSERT_TRUE (room->label->textFromValue != nullptr);
    EXPECT_EQ (room->label->textFromValue (0.257f, 2), "26%");

    // Sizes follow the editor's height: v = 0.0455 H; knobs 1.6 v wide, pan and room 1.76 v.
    EXPECT_NEAR (room->labelWidth, 1.76f * v, 0.01f);
    EXPECT_NEAR (room->labelHeight, v, 0.01f);
    auto* volume = editor.getMainBindings()->getValuePopup ("Volume Knob");
    ASSERT_NE (volume, nullptr);
    EXPECT_NEAR (volume->labelWidth, 1.6f * v, 0.01f);
    EXPECT_NEAR (volume->labelGap, 0.2f * v, 0.01f);
    EXPECT_EQ (volume->label->numDecimals, 1);
}

TEST_F (ProductEditor, DoubleClickReturnsTheDefaultOnlyOnTheVibratoKnobs)
{
    TonewickProcessor processor;
    TonewickEditor editor (processor);
    for (auto [name, returns] : { std::pair { "Intensity Knob", true }, { "Speed Knob", true }, { "Level Knob", false }, { "Size Knob", false } })
    {
        auto* knob = dynamic_cast<juce::Slider*> (editor.getFxBindings()->getBoundComponent (name));
        ASSERT_NE (knob, nullptr) << name;
        EXPECT_EQ (knob->isDoubleClickReturnEnabled(), returns) << name;
    }
}

TEST_F (ProductEditor, PowerSwitchFadesLitBackgroundAndLampTogether)
{
    TonewickProcessor processor;
    // The parameter is called "Bypass", but 1.0 means power on. It is set before the editor opens,
    // so the light starts at full alpha and not in the middle of a fade.
    processor.parameters.getParameter ("Bypass")->setValueNotifyingHost (1.0f);
    TonewickEditor editor (processor);
    editor.stopTimer(); // the test steps the ticks itself
    auto* lamp = editor.getPowerLamp();
    auto* lit = editor.getLedBackground();
    ASSERT_NE (lamp, nullptr);
    ASSERT_NE (lit, nullptr);
    ASSERT_GE (lamp->getNumChildComponents(), 2);
    EXPECT_EQ (lit->getAlpha(), 1.0f);
    EXPECT_EQ (lamp->getChildComponent (1)->getAlpha(), 1.0f);

    processor.parameters.getParameter ("Bypass")->setValueNotifyingHost (0.0f);
    editor.onPowerButtonClick(); // what the power parameter's listener delivers on the message thread
    editor.timerCallback();
    // One tick is one step of the fade, so the alpha must lie strictly between the ends: neither a
    // jump to dark nor a tick without effect.
    EXPECT_LT (lit->getAlpha(), 1.0f);
    EXPECT_GT (lit->getAlpha(), 0.0f);
    EXPECT_EQ (lamp->getChildComponent (1)->getAlpha(), lit->getAlpha());

    const int steps = TonewickEditor::getConfig().ledBackgroundFadeSteps;
    EXPECT_EQ (steps, 47);
    // Starts at 1 because one tick has already run; 46 more make the 47 steps of a full fade.
    for (int i = 1; i < steps; ++i)
        editor.timerCallback();
    EXPECT_EQ (lit->getAlpha(), 0.0f);
    EXPECT_EQ (lamp->getChildComponent (1)->getAlpha(), 0.0f);
    // Only child 1 fades. Child 0 stays opaque, so the lamp itself doesn't vanish with its light.
    EXPECT_EQ (lamp->getChildComponent (0)->getAlpha(), 1.0f);
    EXPECT_TRUE (lamp->getChildComponent (0)->isVisible());
}

TEST_F (ProductEditor, TwoEditorsInOneProcessAndAStateSetWhileOpen)
{
    TonewickProcessor first, second;
    auto firstEditor = std::make_unique<TonewickEditor> (first);
    auto secondEditor = std::make_unique<TonewickEditor> (second);

    auto* firstVolume = dynamic_cast<juce::Slider*> (firstEditor->getMainBindings()->getBoundComponent ("Volume Knob"));
    auto* secondVolume = dynamic_cast<juce::Slider*> (secondEditor->getMainBindings()->getBoundComponent ("Volume Knob"));
    ASSERT_NE (firstVolume, nullptr);
    ASSERT_NE (secondVolume, nullptr);
    // Each processor has its own skin; a shared one would move both plug-ins' knobs together.
    EXPECT_NE (firstVolume, secondVolume);

    firstVolume->setValue (firstVolume->getMaximum(), juce::sendNotificationSync);
    EXPECT_NEAR (normalised (first, "Amp-Gain"), 1.0f, 1.0e-6f);
    EXPECT_LT (normalised (second, "Amp-Gain"), 1.0f);

    // The first plug-in's state loaded into the second while its editor is open: the knob follows.
    juce::MemoryBlock state;
    first.getStateInformation (state);
    second.setStateInformation (state.getData(), (int) state.getSize());
    // Changes from a loaded state may reach the controls through queued messages, so the loop runs
    // for 50 ms before the knob is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_NEAR (secondVolume->valueToProportionOfLength (secondVolume->getValue()), 1.0, 1.0e-3);

    // Closing one leaves the other bound; reopening rebinds the same skin.
    firstEditor.reset();
    secondVolume->setValue (secondVolume->getMinimum(), juce::sendNotificationSync);
    EXPECT_NEAR (normalised (second, "Amp-Gain"), 0.0f, 1.0e-6f);
    firstEditor = std::make_unique<TonewickEditor> (first);
    // The same slider object as before: the skin stayed with the processor while no editor was
    // open. That is also why firstVolume can still be used here.
    EXPECT_EQ (dynamic_cast<juce::Slider*> (firstEditor->getMainBindings()->getBoundComponent ("Volume Knob")), firstVolume);
    EXPECT_NEAR (firstVolume->valueToProportionOfLength (firstVolume->getValue()), 1.0, 1.0e-3);
}

TEST_F (ProductEditor, ResizingKeepsTheAspectAndRemembersTheWidth)
{
    TonewickProcessor processor;
    {
        // The inner scope closes this editor before the next one opens, as both would use the
        // processor's one skin component.
        TonewickEditor editor (processor);
        // A display large enough for every size asked for (the desktop under test is smaller).
        editor.displayProvider = [] { return KorvaneEditorBase::DisplayDetails { { 0, 0, 4000, 3000 }, 1.0 }; };
        for (int width : { 1000, 2000, 700 })
        {
            // The factor is 1733 / 2430 and the cast cuts off the fraction: 1000 gives 713, 2000
            // gives 1426, 700 gives 499.
            editor.setSize (width, (int) ((float) width * 0.71316874f));
            EXPECT_EQ (processor.skinComponent.getBounds(), editor.getLocalBounds());
            EXPECT_EQ (editor.getFxPanel().getBounds(), editor.getLocalBounds());
            // Each resize writes the width to the processor, which outlives the editor. 700 comes
            // last in the list, so that is the width the reopened editor must have.
            EXPECT_EQ (processor.uiWidth, width);
            EXPECT_FALSE (editor.mainKnob.isVisible());
            EXPECT_FALSE (editor.backgroundImage.isVisible());
            const auto knob = editor.getRoomKnob().getBounds();
            EXPECT_TRUE (editor.getLocalBounds().contains (knob));
            // The knob's centre sits in the strip near the bottom edge: at a height of 713, at
            // about 688 px.
            EXPECT_NEAR (knob.getCentreY(), 0.9645f * (float) editor.getHeight(), 2.0f);
        }

        // The corner and the host go through the constrainer, which keeps the skins' aspect.
        auto* constrainer = editor.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        juce::Rectangle<int> bounds (0, 0, 1500, 400);
        // The flags say that only the bottom edge is dragged. The requested 1500 by 400 is 3.75 to
        // 1, and the constrainer must bring it back to about 1.40 to 1. Only the local rectangle
        // changes; the editor keeps its size.
        constrainer->checkBounds (bounds, editor.getBounds(), editor.getBounds(), false, false, true, false);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 2430.0 / 1733.0, 0.01);
    }
    TonewickEditor reopened (processor);
    EXPECT_EQ (reopened.getWidth(), 700);
}

TEST_F (ProductEditor, DisplayScaleChangingKeepsBothPanelsLaidOut)
{
    TonewickProcessor processor;
    TonewickEditor editor (processor);
    editor.stopTimer();
    double scale = 1.0;
    // The scale is captured by reference, so assigning to it below changes what the editor reads
    // at its next display check.
    editor.displayProvider = [&scale] { return KorvaneEditorBase::DisplayDetails { { 0, 0, 2560, 1440 }, scale }; };
    editor.setSize (1000, 713);

    // Every entry differs from the scale before it, starting from 1.0, so each pass is a real
    // change of scale.
    for (double next : { 2.0, 1.0, 1.5 })
    {
        SCOPED_TRACE (next);
        scale = next;
        for (int tick = 0; tick < 15; ++tick) // the display is checked every 15th tick
            editor.timerCallback();
        EXPECT_EQ (processor.skinComponent.getBounds(), editor.getLocalBounds());
        EXPECT_EQ (editor.getFxPanel().getBounds(), editor.getLocalBounds());
        auto* volume = editor.getMainBindings()->getBoundComponent ("Volume Knob");
        ASSERT_NE (volume, nullptr);
        EXPECT_TRUE (editor.getLocalBounds().contains (volume->getBoundsInParent()));
        // 400 / 2430 * 1000 is about 165 px, so the limit of 100 leaves room for small size
        // changes but catches a skin that shrank.
        EXPECT_GT (volume->getWidth(), 100); // 400 design px of 2430 at about 1000 px wide
    }
}

// The numbers printed around each dial are its parameter's range (a dial once read 0 to 10 while
// "Amp-Gain" runs from 1 to 10), and at any value the pointer stands where that value is printed.
TEST_F (ProductEditor, EveryDialPrintsItsParametersScaleAndPointsAtTheHostsValue)
{
    TonewickProcessor processor;
    TonewickEditor editor (processor);
    // Builds the effects panel, so that the dials of both layouts have bound components to check.
    dynamic_cast<juce::Button*> (editor.getMainBindings()->getBoundComponent ("FX Button"))->onClick();
    ASSERT_TRUE (editor.isFXPanelBuilt());

    KorvaneDigital::UILoading::PackedAssetImageLoader archive (nw::packedassets::createDefaultSource());
    ASSERT_NE (archive.getSource(), nullptr) << "assets.pak is not beside the test executable";

    int dials = 0;
    for (const auto& [layout, panel] : { std::pair { "metadata.xml", SkinPanel::main }, { "metadata-fx.xml", SkinPanel::effects } })
    {
        const auto root = juce::parseXML (archive.getStringFromAsset (layout));
        ASSERT_NE (root, nullptr) << layout;

        for (const auto* element : root->getChildWithTagNameIterator ("KNOB"))
        {
            const auto name = element->getStringAttribute ("name");
            SCOPED_TRACE (juce::String (layout) + ": " + name);
            ++dials;

            const auto& rows = TonewickGemel::getSkinBindings();
            // Matched by panel as well as by name, so a dial can't be checked against a row of the
            // other panel.
            const auto row = std::find_if (rows.begin(), rows.end(), [&] (const auto& r) { return r.panel == panel && name == r.componentName; });
            ASSERT_NE (row, rows.end()) << "a dial the editor does not bind";
            auto* parameter = processor.parameters.getParameter (row->parameterId);
            ASSERT_NE (parameter, nullptr);
            const auto& range = parameter->getNormalisableRange();

            ASSERT_TRUE (element->hasAttribute ("scaleStart") && element->hasAttribute ("scaleEnd"));
            const auto printedStart = (float) element->getDoubleAttribute ("scaleStart");
            const auto printedEnd = (float) element->getDoubleAttribute ("scaleEnd");
            EXPECT_EQ (printedStart, range.start);
            EXPECT_EQ (printedEnd, range.end);
            // The frame worked out below is a straight line between the printed ends, which is
            // right only for a range without skew.
            EXPECT_EQ (range.skew, 1.0f) << "the printed marks are evenly spaced";

            auto* knob = dynamic_cast<KorvaneDigital::UILoading::KnobComponent*> (boundComponent (editor, *row));
            ASSERT_NE (knob, nullptr);
            // Frames count from 0, so the last index is one less than their number.
            const auto lastFrame = (float) (element->getIntAttribute ("numberOfFrames") - 1);

            for (const float value : { range.start, 3.0f, 5.5f, 7.0f, range.end })
            {
                parameter->setValueNotifyingHost (range.convertTo0to1 (value));
                // For a dial printed 1 to 10 with 101 frames, 5.5 gives 4.5 / 9 * 100 = frame 50.
                // The half-frame tolerance allows for rounding to the nearest whole frame.
                const auto markFrame = (value - printedStart) / (printedEnd - printedStart) * lastFrame;
                EXPECT_NEAR ((float) knob->getFrameIndex(), markFrame, 0.5f) << "at " << parameter->getCurrentValueAsText();
            }
        }
    }
    // Without this count, a layout in which no KNOB element was found would pass with nothing
    // checked.
    EXPECT_EQ (dials, 5);
}
