#pragma once

#include "SkinBindings.h"

#include "KX_core/gui_state/GuiStateListener.h"
#include "KX_core/value_popups/InvertedRangeSlider.h"
#include "KX_core/widgets/OpalineLabel.h"
#include "Tonewick_core/look_and_feel/KnobLookAndFeels.h"
#include "Tonewick_core/widgets/LevelMeter.h"
#include "kx_ui_loader/loader/PackedAssetImageLoader.h"
#include "kx_ui_loader/loader/UILoader.h"
#include "nimbleworks/layout/SortingLayerManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TonewickProcessor;

/**
    The product's editor: the processor's amplifier skin, re-parented into this window and bound
    to the parameters, the effects-panel skin this editor builds for itself, the switch between
    the two, the power lamp that fades with the lit background, the level meters, and the pan and
    room-reverb knobs of the bottom strip.

    The window keeps the skins' aspect ratio; the host or the corner handle sets its width, which
    the processor keeps for the next editor. Message thread only.
*/
class TonewickEditor : public juce::AudioProcessorEditor,
                       private juce::Timer
{
public:
    static constexpr int designWidth = 2430, designHeight = 1733;
    static constexpr int minimumWidth = 600, maximumWidth = 3200;
    /** Ticks of the power fade: the lit background and the lamp move 1/47 of the way per tick. */
    static constexpr int powerFadeTicks = 47;
    static constexpr int timerHz = 60;

    explicit TonewickEditor (TonewickProcessor& processor);
    ~TonewickEditor() override;

    /** Binds the processor's main skin (and releases the earlier bindings first). */
    void initUI();
    /** Builds the effects panel from "metadata-fx.xml" and binds it. */
    void initFXPanel();
    /** Releases every binding of this editor and gives the main skin back to the processor. */
    void cleanupUI();

    void togglePanKnobVisibility();
    void toggleRoomKnobEnabled();
    /** Shows the effects panel (hiding the amplifier) or the reverse. */
    void showFXPanel (bool show);
    bool isShowingFXPanel() const { return fxPanel.isVisible(); }
    /** Moves every child except the effects panel and the skin root to the front, in order. */
    void bringFooterAboveFx();

    void resized() override;
    void paint (juce::Graphics&) override;
    /** One timer tick: meters, power fade, lamp. Public so tests can step it. */
    void timerCallback() override;

    /** The skin components' bindings; null until the skins are bound. */
    const TonewickGemel::SkinBindingSet* getMainBindings() const noexcept { return mainBindings.get(); }
    const TonewickGemel::SkinBindingSet* getFxBindings() const noexcept { return fxBindings.get(); }
    KorvaneDigital::UILoading::UILoader& getFxLoader() noexcept { return *fxLoader; }
    juce::Component& getFxPanel() noexcept { return fxPanel; }
    juce::Slider& getPanKnob() noexcept { return panKnob; }
    juce::Slider& getRoomKnob() noexcept { return roomKnob; }
    juce::Label& getPanLabel() noexcept { return panLabel; }
    juce::Label& getRoomLabel() noexcept { return roomLabel; }
    PopupLabelAttachment* getRoomKnobPopup() noexcept { return roomKnobPopup.get(); }
    PopupLabelAttachment* getPanKnobPopup() noexcept { return panKnobPopup.get(); }
    juce::Component* getPowerLamp() noexcept { return powerLamp; }
    juce::Component* getLedBackground() noexcept { return ledBackground.getComponent(); }
    /** The controls and their parameter IDs (skins, pan and room). */
    std::vector<std::pair<juce::Component*, juce::String>> getControlParameterIds() const;

    /** When the settings store has no value pop-up setting yet, writes "off" (so value labels stay
        hidden until the user turns them on); then applies the stored setting. */
    static void applyValuePopupSetting();

private:
    void placeSkeuomorphicComponents();
    void updatePowerFade();
    void updateMeters();
    bool isPowerOn() const;

    TonewickProcessor& tonewick;

    std::unique_ptr<Nimbleworks::SortingLayerManager> sortingLayers;
    juce::Component footer;
    juce::Component* powerLamp = nullptr;
    juce::Component::SafePointer<juce::Component> ledBackground;
    float powerFade = 1.0f;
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

    LevelMeter<TonewickColors> inputMeter { true }, outputMeter { true };
    OrbdialLabel inLabel { "Input level", "IN", juce::Justification::centredRight };
    OrbdialLabel outLabel { "Output level", "OUT", juce::Justification::centredRight };

    GuiStateListener::CallbackMap guiStateUpdateFunctions;
    std::unique_ptr<GuiStateListener> productGuiStateListener;

    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonewickEditor)
};
