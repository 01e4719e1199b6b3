#pragma once

#include "SkinBindings.h"

#include "KX_core/gui_state/GuiStateListener.h"
#include "KX_core/value_popups/InvertedRangeSlider.h"
#include "KX_core/widgets/OpalineLabel.h"
#include "Tonewick_core/editor/TonewickEditorBase.h"
#include "Tonewick_core/look_and_feel/KnobLookAndFeels.h"
#include "kx_ui_loader/loader/PackedAssetImageLoader.h"
#include "kx_ui_loader/loader/UILoader.h"
#include "nimbleworks/layout/SortingLayerManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TonewickProcessor;

/**
    The product's editor, on the family's editor: the processor's amplifier skin, re-parented into
    this window and bound to the parameters, the effects-panel skin this editor builds for itself,
    the switch between the two, the power lamp that fades with the lit background, and the pan and
    room-reverb knobs of the bottom strip. The family's own main knob and background give way to
    the skin. Message thread only.
*/
class TonewickEditor : public TonewickEditorBase<TonewickComponentNames, TonewickColors>
{
public:
    using FamilyBase = TonewickEditorBase<TonewickComponentNames, TonewickColors>;
    static constexpr int designWidth = 2430, designHeight = 1733;

    explicit TonewickEditor (TonewickProcessor& processor);
    ~TonewickEditor() override;

    /** The family's configuration with this product's lamp and cabinets; on the first run it also
        writes the value pop-up setting (see applyValuePopupSetting). */
    static Config getConfig();

    /** Binds the processor's main skin (and releases the earlier bindings first). */
    void initUI();
    /** Builds the effects panel from "metadata-fx.xml" and binds it. */
    void initFXPanel();
    /** Builds the effects panel unless it is built: when it is first shown or asked for, so that
        opening the editor waits only for the amplifier panel's images. */
    void ensureFXPanel();
    /** Releases every binding of this editor and gives the main skin back to the processor. */
    void cleanupUI();

    void togglePanKnobVisibility();
    void toggleRoomKnobEnabled();
    /** Shows the effects panel (hiding the amplifier) or the reverse. */
    void showFXPanel (bool show);
    bool isShowingFXPanel() const { return fxPanel.isVisible(); }
    bool isFXPanelBuilt() const noexcept { return fxLoader != nullptr; }
    /** Moves every child except the effects panel and the skin root to the front, in order. */
    void bringFooterAboveFx();

    /** The family's tick, then the lamp's lit image follows the lit background's fade. */
    void timerCallback() override;
    /** Clicks elsewhere close nothing in this product. */
    void mouseDown (const juce::MouseEvent&) override {}

    void placeSkeuomorphicComponents() override;
    float getMeterCenterY() const override { return 0.9645f * (float) getHeight(); }
    float getTransparentBackgroundHeight() const override { return 0.08f; }
    float getInputMeterX() const override { return 0.05f * (float) getWidth(); }
    float getOutputMeterX() const override { return 0.267f * (float) getWidth(); }
    float getLevelMeterWidthFraction() const override { return 0.155f; }

    /** The skin components' bindings; null until the skins are bound. */
    const TonewickGemel::SkinBindingSet* getMainBindings() const noexcept { return mainBindings.get(); }
    const TonewickGemel::SkinBindingSet* getFxBindings() { ensureFXPanel(); return fxBindings.get(); }
    KorvaneDigital::UILoading::UILoader& getFxLoader() { ensureFXPanel(); return *fxLoader; }
    juce::Component& getFxPanel() { ensureFXPanel(); return fxPanel; }
    juce::Slider& getPanKnob() noexcept { return panKnob; }
    juce::Slider& getRoomKnob() noexcept { return roomKnob; }
    juce::Label& getPanLabel() noexcept { return panLabel; }
    juce::Label& getRoomLabel() noexcept { return roomLabel; }
    PopupLabelAttachment* getRoomKnobPopup() noexcept { return roomKnobPopup.get(); }
    PopupLabelAttachment* getPanKnobPopup() noexcept { return panKnobPopup.get(); }
    juce::Component* getPowerLamp() noexcept { return powerLamp; }
    juce::Component* getLedBackground() noexcept { return ledBackgroundRef.getComponent(); }
    /** The controls and their parameter IDs (skins, pan and room). */
    std::vector<std::pair<juce::Component*, juce::String>> getControlParameterIds();

    /** When the settings store has no value pop-up setting yet, writes "off" (so value labels stay
        hidden until the user turns them on); then applies the stored setting. */
    static void applyValuePopupSetting();

private:
    TonewickProcessor& tonewick;

    std::unique_ptr<Nimbleworks::SortingLayerManager> sortingLayers;
    juce::Component footer;
    juce::Component* powerLamp = nullptr;
    juce::Component fxPanel;
    std::unique_ptr<KorvaneDigital::UILoading::PackedAssetImageLoader> fxImageLoader;
    std::unique_ptr<KorvaneDigital::UILoading::UILoader> fxLoader;

    std::unique_ptr<TonewickGemel::SkinBindingSet> mainBindings, fxBindings;

    PanknobLookAndFeel panLookAndFeel;
    UnipolarKnobLookAndFeel roomLookAndFeel;
    InvertedRangeSlider<juce::Slider> panKnob;
    OrbdialLabel panLabel { "Input Pan", "PAN", juce::Justification::centredRight };
    juce::Slider roomKnob;
    OrbdialLabel roomLabel { "Room reverb amount", "ROOM", juce::Justification::centredRight };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> panKnobAttachment, roomKnobAttachment;
    std::unique_ptr<PopupLabelAttachment> panKnobPopup, roomKnobPopup;

    GuiStateListener::CallbackMap guiStateUpdateFunctions;
    std::unique_ptr<GuiStateListener> productGuiStateListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewickEditor)
};
