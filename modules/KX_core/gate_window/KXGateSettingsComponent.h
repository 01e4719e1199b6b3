#pragma once

#include "KX_core/gate_window/GateThresholdScale.h"
#include "KX_core/names/KXComponentNames.h"
#include "KX_core/parameters/ParameterListener.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/theme/KXColors.h"
#include "KX_core/theme/KXFonts.h"
#include "KX_core/value_popups/KXSliderValueLabel.h"
#include "KX_core/value_popups/PopupLabelSlider.h"
#include "KX_core/widgets/OpalineLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A two-position switch drawn as a box with a square knob at one end. A short click (moving
    less than 5 % of its length) toggles it; a drag moves it like a horizontal-drag rotary. Alt
    and the host's reserved chord leave it unchanged. */
class SettingsTwoPositionSwitch : public FloatPrecisionHorizontalSlider
{
public:
    SettingsTwoPositionSwitch();
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::SharedResourcePointer<KXColors> colours;
};

/** The threshold control: no track, only a red triangle pointing down at the threshold. */
class GateHorizontalSlider : public PopupLabelSlider
{
public:
    GateHorizontalSlider();
    void paint (juce::Graphics&) override;
    void placeValueLabel() override;
    /** The marker's centre x for the current value, in the slider's coordinates. */
    float getMarkerCentreX();

    juce::Path marker;
};

/** The level that reaches the gate, drawn under the threshold marker on the same scale, with a
    clip mark at its end and a faint green glow at the default threshold. */
class KXGateLevelMeter : public FloatPrecisionComponent
{
public:
    explicit KXGateLevelMeter (bool drawTrack);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The lit length for the shown level, and the track's start and length, in the meter's coordinates. */
    struct Geometry
    {
        float start = 0.0f, trackLength = 0.0f, litLength = 0.0f;
    };
    Geometry getGeometry() const;

    juce::SharedResourcePointer<KXColors> colours;
    bool isLit = true;
    float level = 0.0f;
    bool clipMark = false;
    juce::int64 clipTimeMs = 0;
    const bool drawTrack;
    bool drawGlow = false;
    juce::ColourGradient glow;
    juce::Slider* slider = nullptr;
    GateThresholdScale scale = GateThresholdScale::fromDefaults();
};

/** "Reset gate" caption shown while the mouse is over the reset dot. */
class KXGateButtonTooltip : public FloatPrecisionComponent
{
public:
    explicit KXGateButtonTooltip (juce::String text) : text (std::move (text)) {}
    void paint (juce::Graphics&) override;

    const juce::String text;
    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
};

/** The small dot under the default threshold that resets it. */
class KXGateDotButton : public FloatPrecisionTextButton
{
public:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::SharedResourcePointer<KXColors> colours;
    KXGateButtonTooltip* caption = nullptr;
};

/** The gate settings: on/off and soft/hard switches, the threshold marker over the level meter,
    and the reset dot. Bound to "Gate-Enable", "Gate-Mode" and "Gate-Threshold"; a parameter that
    the tree lacks leaves its control unattached. */
class KXGateSettingsComponent : public FloatPrecisionComponent
{
public:
    explicit KXGateSettingsComponent (juce::AudioProcessorValueTreeState& state);
    ~KXGateSettingsComponent() override;

    void setAccessibilityTexts();
    /** Sets the clip mark when the meter is lit; a clip while the gate is off shows nothing. */
    void checkAndTriggerGateClipping (bool clipped);
    /** Follows the enable switch: the threshold, the mode switch and the meter go dark with it. */
    void applyEnableState();
    bool isGateEnabled() const { return enableSwitch.getValue() >= 0.5; }

    void paint (juce::Graphics&) override;
    void resized() override;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    OpalineLabel title { "Gate settings", juce::Justification::centred };
    OpalineLabel offLabel { "Off", juce::Justification::centredRight };
    OpalineLabel onLabel { "On", juce::Justification::centredLeft };
    SettingsTwoPositionSwitch enableSwitch;
    std::unique_ptr<SliderAttachment> enableAttachment;
    OpalineLabel softLabel { "Soft", juce::Justification::centredRight };
    OpalineLabel hardLabel { "Hard", juce::Justification::centredLeft };
    SettingsTwoPositionSwitch modeSwitch;
    std::unique_ptr<SliderAttachment> modeAttachment;
    std::unique_ptr<ParameterListener> enableListener;
    KXGateLevelMeter meter { true };
    KXGateDotButton dotButton;
    KXGateButtonTooltip caption { "Reset gate" };
    GateHorizontalSlider thresholdSlider;
    std::unique_ptr<SliderAttachment> thresholdAttachment;
    juce::SharedResourcePointer<KXFonts> fonts;
    juce::SharedResourcePointer<KXColors> colours;
    juce::SharedResourcePointer<KXComponentNames> componentNames;
    KXSliderValueLabel valueLabel;
    GateThresholdScale scale = GateThresholdScale::fromDefaults();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXGateSettingsComponent)
};

/** The gate settings pop-up: the component in a wrapper without a panel of its own. */
class KXGateSettingsWindow : public PopupWrapper
{
public:
    explicit KXGateSettingsWindow (juce::AudioProcessorValueTreeState& state);
    KXGateSettingsComponent* gateComponent = nullptr;
};
