/*
 * Builds the plugin window from three layers: the main skin, which the processor owns and lends to
 * one editor at a time, an effects panel built on first need, and a footer with the pan and room
 * knobs. Each skin gets a SkinBindingSet for its parameters, while the footer knobs are bound by
 * hand in the constructor. Changes in the processor's GUI state reach the knobs through wrapped
 * reactions on the message thread, and the timer keeps the power lamp in step with the lit
 * background. Because the main skin outlives the editor, cleanupUI() must take bindings and
 * callbacks off it before the editor goes.
 */
#include "TonewickEditor.h"

#include "../TonewickProcessor.h"

#include "KX_core/settings/SettingsKeys.h"
#include "KX_core/settings/SettingsManager.h"
#include "KX_core/theme/KXColors.h"
#include "Tonewick_core/skin/SkinWidgetFactories.h"
#include "kx_ui_loader/components/BuiltInFactories.h"
#include "kx_ui_loader/hover/HoverFrameButton.h"
#include "nimbleworks/layout/ComponentResizer.h"
#include "nimbleworks/packedassets/DefaultSource.h"

using KorvaneDigital::UILoading::UILoader;
using TonewickGemel::SkinBindingSet;
using TonewickGemel::SkinPanel;

namespace
{
const juce::Identifier channelConfigId { "channelConfig" };

/** The value labels' look on this product's dark panel. */
void applyProductCoreColours()
{
    // The colour object is shared by all its holders in the process, so these entries show up
    // wherever it is used, and they last only as long as someone still holds it.
    juce::SharedResourcePointer<KXColors> colours;
    (*colours)[2] = juce::Colour (0xff13100f);
    (*colours)[15] = juce::Colour (0xff13100f).withAlpha (0.9f);
    (*colours)[16] = juce::Colours::transparentBlack;
}

} // namespace

//==============================================================================
TonewickEditor::Config TonewickEditor::getConfig()
{
    // Evaluated as the base class's constructor argument, before this class's members exist, so
    // the global label switch is set before the editor makes its first value label.
    applyValuePopupSetting();

    Config config;
    config.hasPowerLed = false;
    config.numberOfCabs = 3;
    return config;
}

TonewickEditor::TonewickEditor (TonewickProcessor& p)
    : FamilyBase (p, getConfig()),
      tonewick (p),
      panLookAndFeel (TonewickColors()),
      roomLookAndFeel (TonewickColors())
{
    {
        const TonewickColors scheme;
        roomLookAndFeel.setColour (juce::Slider::thumbColourId, scheme[20]);
        roomLookAndFeel.setColour (juce::Slider::rotarySliderOutlineColourId, scheme[19]);
        roomLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, scheme[20]);
        for (auto* label : { &panLabel, &roomLabel })
            label->setColour (juce::Label::textColourId, scheme[77]);
    }

    guiStateUpdateFunctions[channelConfigId] = [this] (const juce::var&) { togglePanKnobVisibility(); };
    guiStateUpdateFunctions[TonewickProcessorBase::cabIsOffPropertyId] = [this] (const juce::var&) { toggleRoomKnobEnabled(); };
    // Wrapping has to finish before the listener below is attached. The original function is
    // copied out first, since the wrapper replaces the map entry it came from and would otherwise
    // call itself.
    for (auto& entry : guiStateUpdateFunctions)
    {
        // The tree may be written from another thread; the knobs are touched on the message thread only.
        auto reaction = entry.second;
        entry.second = [safeThis = juce::Component::SafePointer<TonewickEditor> (this), reaction] (const juce::var& value)
        {
            // On the message thread the reaction runs at once. From elsewhere it is posted, and
            // the pointer is tested when the message arrives, as the editor may have closed in
            // between.
            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                if (safeThis != nullptr)
                    reaction (value);
                return;
            }
            juce::MessageManager::callAsync ([safeThis, reaction, value]
                                             {
                                                 if (safeThis != nullptr)
                                                     reaction (value);
                                             });
        };
    }
    productGuiStateListener = std::make_unique<GuiStateListener> (tonewick.guiState, &guiStateUpdateFunctions);

    applyProductCoreColours();
    for (auto* label : { &inputFaderValueLabel, &outputFaderValueLabel })
    {
        label->backgroundColour = juce::Colour (0xff13100f).withAlpha (0.9f);
        label->drawOutline = false;
    }

    // Must come before the strip knobs are bound: initUI() starts with cleanupUI(), which drops
    // the pan and room attachments, their pop-ups and their look-and-feels.
    initUI();

    // The footer covers the whole editor, so it lets clicks pass through to the skin beneath while
    // its child knobs still receive them.
    footer.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (footer);
    footer.toBehind (&veil);

    // The strip's two small knobs: rotary, no text box, bound to their parameter with a value pop-up.
    auto bindStripKnob = [this] (juce::Slider& knob, juce::LookAndFeel& lookAndFeel, const juce::String& name,
                                 const juce::String& parameterId,
                                 std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                                 std::unique_ptr<PopupLabelAttachment>& popup)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setLookAndFeel (&lookAndFeel);
        knob.setName (name);
        knob.setTitle (name);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tonewick.parameters, parameterId, knob);
        controlParameterIds[&knob] = parameterId;
        popup = std::make_unique<PopupLabelAttachment> (knob);
    };

    footer.addChildComponent (panKnob);
    footer.addChildComponent (panLabel);
    bindStripKnob (panKnob, panLookAndFeel, "Input Pan", "pan", panKnobAttachment, panKnobPopup);
    // The label shows the parameter's own text and ignores the slider value it is handed. The
    // captured pointer stays valid because the processor owns the parameter and outlives its
    // editor.
    if (auto* pan = tonewick.parameters.getParameter ("pan"))
        panKnobPopup->label->textFromValue = [pan] (float, int) { return pan->getCurrentValueAsText(); };
    togglePanKnobVisibility();

    roomKnob.setTooltip ("Room reverb amount");
    footer.addAndMakeVisible (roomKnob);
    footer.addAndMakeVisible (roomLabel);
    bindStripKnob (roomKnob, roomLookAndFeel, "Room reverb amount", "Room", roomKnobAttachment, roomKnobPopup);
    roomKnobPopup->label->textFromValue = [] (float value, int) { return TonewickGemel::formatRoomValue (value); };
    // The listener reports changes only, so the starting state is applied by hand, as for the pan
    // knob above.
    toggleRoomKnobEnabled();

    // The skin draws the product's own knob and panel.
    mainKnob.setVisible (false);
    mainKnobValueLabel.setVisible (false);
    backgroundImage.setVisible (false);

    applyTunerDisplayBallistics (0.24f, 0.692f, 0.217f);

    // Lays out again, because the pass inside initUI() ran before the strip knobs had their
    // pop-ups.
    resized();
}

TonewickEditor::~TonewickEditor()
{
    // Bindings go first, while the skins' components still exist; the effects loader goes last.
    cleanupUI();
    productGuiStateListener.reset();
    fxBindings.reset();
    fxLoader.reset();
}

//==============================================================================
void TonewickEditor::applyValuePopupSetting()
{
    auto* settings = SettingsManager::getInstance();
    if (settings == nullptr)
        return;

    // On the first run the "off" setting is stored as true, so value labels stay hidden until the
    // user enables them. The flag set below is static and therefore applies to every open editor.
    if (! settings->settingExists (VALUE_POPUPS_OFF))
        settings->setBoolSetting (VALUE_POPUPS_OFF, true);

    PopupLabelAttachment::globalPopupLabelsEnabled = ! settings->getBoolSettingFor (VALUE_POPUPS_OFF);
}

//==============================================================================
void TonewickEditor::initUI()
{
    cleanupUI();

    auto& loader = tonewick.getUILoader();
    auto& skinRoot = tonewick.skinComponent;

    // Adding the skin here also removes it from any editor that still holds it, since a component
    // has one parent.
    addAndMakeVisible (skinRoot);
    skinRoot.toBack();

    sortingLayers = std::make_unique<Nimbleworks::SortingLayerManager> (skinRoot);
    if (auto* background = loader.getComponent ("Background"))
        sortingLayers->setSortingLayer (*background, 0);
    if (auto* lit = loader.getComponent ("BackgroundLedOn"))
        sortingLayers->setSortingLayer (*lit, 1);
    sortingLayers->updateZOrder();

    ledBackgroundRef = loader.getComponent ("BackgroundLedOn");
    initLEDImageState();

    mainBindings = std::make_unique<SkinBindingSet> (tonewick.parameters, SkinPanel::main, loader.getNamedComponents());
    for (const auto& [component, id] : mainBindings->getControlParameterIds())
        controlParameterIds[component] = id;

    if (auto* fxButton = dynamic_cast<juce::Button*> (mainBindings->getBoundComponent ("FX Button")))
        fxButton->onClick = [this] { showFXPanel (true); };

    // Child 0 stays fully opaque and child 1 is drawn over it, at alpha 1 with the power on and 0
    // with it off. From then on timerCallback() copies the lit background's alpha to child 1,
    // which gives the lamp the same fade.
    powerLamp = mainBindings->getBoundComponent ("Power Lamp");
    if (powerLamp != nullptr && powerLamp->getNumChildComponents() >= 2)
    {
        powerLamp->getChildComponent (0)->setVisible (true);
        powerLamp->getChildComponent (0)->setAlpha (1.0f);
        powerLamp->getChildComponent (1)->setVisible (true);
        powerLamp->getChildComponent (1)->setAlpha (isPowerOn() ? 1.0f : 0.0f);
    }

    resized();
}

void TonewickEditor::initFXPanel()
{
    // Released in order of dependence: the bindings point at the loader's components, and the
    // loader holds a reference to the image loader that is replaced next.
    fxBindings.reset();
    fxLoader.reset();

    fxImageLoader = std::make_unique<KorvaneDigital::UILoading::PackedAssetImageLoader> (nw::packedassets::createDefaultSource());
    fxLoader = std::make_unique<UILoader> (fxPanel, *fxImageLoader);

    // Factories have to be registered before loadUI(), which creates components from these type
    // names.
    auto& registry = fxLoader->getFactoryRegistry();
    registry.registerFactory<TwoPositionSwitchKnobFactory> ("SWITCH", UILoader::rasterImageType);
    registry.registerFactory<DragToggleSwitchKnobFactory> ("DRAG_SWITCH", UILoader::rasterImageType, DragToggleSwitchKnobFactory::vertical);
    registry.registerFactory<KorvaneDigital::UILoading::SwitchFactory> ("TOGGLE", UILoader::rasterImageType);
    registry.registerFactory<LampFactory> ("LAMP", UILoader::rasterImageType);
    registry.registerFactory<HoverFrameButtonFactory> ("HOOVERABLE", UILoader::rasterImageType);
    registry.registerFactory<LedButtonFactory> ("LEDBTN", UILoader::rasterImageType);
    registry.registerFactory<LabelSwitchFactory> ("LABEL", UILoader::rasterImageType);

    fxLoader->loadUI ("metadata-fx.xml");

    // Added without being shown, so building the panel just to list its controls doesn't change
    // what the user sees.
    addChildComponent (fxPanel);

    fxBindings = std::make_unique<SkinBindingSet> (tonewick.parameters, SkinPanel::effects, fxLoader->getNamedComponents());
    for (const auto& [component, id] : fxBindings->getControlParameterIds())
        controlParameterIds[component] = id;
    if (auto* mainButton = dynamic_cast<juce::Button*> (fxBindings->getBoundComponent ("Main Button")))
        mainButton->onClick = [this] { showFXPanel (false); };

    resized();
}

void TonewickEditor::ensureFXPanel()
{
    if (fxLoader == nullptr)
        initFXPanel();
}

void TonewickEditor::cleanupUI()
{
    // The button belongs to the processor's skin and survives this editor, so a handler left on it
    // would call into a deleted object.
    if (mainBindings != nullptr)
        if (auto* fxButton = dynamic_cast<juce::Button*> (mainBindings->getBoundComponent ("FX Button")))
            fxButton->onClick = nullptr;

    // The IDs are erased while the sets still exist, as the sets hold the list of components to
    // remove.
    for (const auto* set : { mainBindings.get(), fxBindings.get() })
        if (set != nullptr)
            for (const auto& entry : set->getControlParameterIds())
                controlParameterIds.erase (entry.first);

    mainBindings.reset();
    fxBindings.reset();
    panKnobAttachment.reset();
    roomKnobAttachment.reset();
    panKnobPopup.reset();
    roomKnobPopup.reset();
    // Both look-and-feels are members of this editor, and JUCE requires that no component still
    // uses one when it is destroyed.
    panKnob.setLookAndFeel (nullptr);
    roomKnob.setLookAndFeel (nullptr);
    powerLamp = nullptr;
    ledBackgroundRef = nullptr;
    sortingLayers.reset();

    // The skin stays the processor's; another editor may already hold it.
    if (tonewick.skinComponent.getParentComponent() == this)
    {
        // showFXPanel() may have hidden the skin, so it is handed back visible for the next
        // editor.
        removeChildComponent (&tonewick.skinComponent);
        tonewick.skinComponent.setVisible (true);
    }
}

//==============================================================================
void TonewickEditor::togglePanKnobVisibility()
{
    // Pan is offered for mono-to-stereo only; in other layouts the knob and its label are both
    // hidden and disabled.
    const bool show = tonewick.getChannelConfig() == KorvaneProcessorBase::MonoToStereo;
    for (juce::Component* c : { static_cast<juce::Component*> (&panKnob), static_cast<juce::Component*> (&panLabel) })
    {
        c->setVisible (show);
        c->setEnabled (show);
    }
}

void TonewickEditor::toggleRoomKnobEnabled()
{
    // A missing property counts as false, which leaves the room knob enabled.
    const bool off = (bool) tonewick.guiState.getProperty (TonewickProcessorBase::cabIsOffPropertyId, false);
    for (juce::Component* c : { static_cast<juce::Component*> (&roomKnob), static_cast<juce::Component*> (&roomLabel) })
    {
        c->setEnabled (! off);
        c->setAlpha (off ? 0.4f : 1.0f);
    }
    roomKnob.setInterceptsMouseClicks (! off, ! off);
}

void TonewickEditor::showFXPanel (bool show)
{
    auto& skinRoot = tonewick.skinComponent;
    if (show)
    {
        ensureFXPanel();
        skinRoot.setVisible (false);
        fxPanel.setVisible (true);
        // Bringing the panel to the front also covers the footer and the veil, so these are raised
        // again right after.
        fxPanel.toFront (false);
        bringFooterAboveFx();
    }
    else
    {
        skinRoot.setVisible (true);
        fxPanel.setVisible (false);
        skinRoot.toBack();
    }
}

void TonewickEditor::bringFooterAboveFx()
{
    // The children are collected first because toFront() reorders the list being walked. Raising
    // them in their old order keeps their stacking: with the footer below the veil, the footer is
    // raised first and the veil lands above it again.
    std::vector<juce::Component*> others;
    for (auto* child : getChildren())
        if (child != &fxPanel && child != &tonewick.skinComponent && child != &backgroundImage)
            others.push_back (child);

    for (auto* child : others)
        child->toFront (false);
}

std::vector<std::pair<juce::Component*, juce::String>> TonewickEditor::getControlParameterIds()
{
    // Builds the effects panel even if it was never opened, so that its knobs are part of the
    // list.
    ensureFXPanel();

    std::vector<std::pair<juce::Component*, juce::String>> result;
    for (const auto* set : { mainBindings.get(), fxBindings.get() })
        if (set != nullptr)
            result.insert (result.end(), set->getControlParameterIds().begin(), set->getControlParameterIds().end());
    result.emplace_back (const_cast<InvertedRangeSlider<juce::Slider>*> (&panKnob), "pan");
    result.emplace_back (const_cast<juce::Slider*> (&roomKnob), "Room");
    return result;
}

//==============================================================================
void TonewickEditor::placeSkeuomorphicComponents()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    if (W <= 0.0f || H <= 0.0f)
        return;

    const auto local = getLocalBounds();
    auto setBoundsAndLayout = [local] (juce::Component& parent, UILoader* loader)
    {
        // A size change lays the skin out through its loader's own resize listener.
        if (parent.getBounds() != local)
            parent.setBounds (local);
        else if (loader != nullptr)
            loader->applyLayout();
    };
    // Another editor may have taken the skin over; resizing it from here would disturb that
    // window.
    if (tonewick.skinComponent.getParentComponent() == this)
        setBoundsAndLayout (tonewick.skinComponent, tonewick.uiLoader.get());
    setBoundsAndLayout (fxPanel, fxLoader.get());
    footer.setBounds (local);

    // Knob size and horizontal margins follow the width, label size follows the height. At 1000 x
    // 800, k is 32, y is 22.8 and x0 is 435: the room knob starts at 435 + 71.25 = 506.25, and the
    // pan label at 506.25 + 32 + 6 = 544.25.
    const float k = 0.032f * W, cy = 0.9645f * H, y = 0.0285f * H, x0 = 0.435f * W;
    const float scale = W / (float) designWidth;
    placeLabel (roomLabel, { x0, cy - 0.5f * y, 3.0f * y, y }, scale);
    Nimbleworks::ComponentResizer::setTransformedBounds (roomKnob, { x0 + 3.125f * y, cy - 0.5f * k, k, k });
    const float x1 = x0 + 3.125f * y + k + 0.006f * W;
    placeLabel (panLabel, { x1, cy - 0.5f * y, 3.0f * y, y }, scale);
    Nimbleworks::ComponentResizer::setTransformedBounds (panKnob, { x1 + 3.125f * y, cy - 0.5f * k, k, k });

    // At a height of 800 a label is 36.4 high with a gap of 7.28; a skin knob's label is 1.6 x
    // 36.4 = 58.24 wide. The strip knobs use 1.76 for a wider one.
    const float v = 0.0455f * H;
    auto sizePopup = [v] (PopupLabelAttachment* popup, float widthFactor)
    {
        if (popup == nullptr)
            return;
        popup->labelWidth = widthFactor * v;
        popup->labelHeight = v;
        popup->labelGap = 0.2f * v;
        popup->label->labelWidth = popup->labelWidth;
        popup->label->labelHeight = v;
        popup->label->labelGap = popup->labelGap;
        popup->label->drawOutline = false;
        popup->label->backgroundColour = juce::Colour (0xff13100f).withAlpha (0.9f);
    };
    for (const auto* set : { mainBindings.get(), fxBindings.get() })
        if (set != nullptr)
            for (const auto& entry : set->getValuePopups())
                sizePopup (entry.second.get(), 1.6f);
    sizePopup (panKnobPopup.get(), 1.76f);
    sizePopup (roomKnobPopup.get(), 1.76f);
}

//==============================================================================
void TonewickEditor::timerCallback()
{
    FamilyBase::timerCallback();

    // Does nothing when the skin lacks the lamp, its second child or the lit background.
    if (powerLamp != nullptr && ledBackgroundRef != nullptr && powerLamp->getNumChildComponents() > 1)
        powerLamp->getChildComponent (1)->setAlpha (ledBackgroundRef->getAlpha());
}
