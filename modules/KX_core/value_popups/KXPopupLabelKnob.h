#pragma once

#include "KX_core/value_popups/KXSliderValueLabel.h"
#include "KX_core/value_popups/ValueLabelMouseHandling.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

/** A rotary knob that shows its value in a KXSliderValueLabel: after a second of hovering, while
    pressed or dragged, and briefly after a double-click; Alt with a click keeps the label up for a
    moment after the release. The label belongs to the owner, which adds it to the knob's parent
    and sets valueLabel. */
class KXPopupLabelKnob : public FloatPrecisionRotarySlider,
                         public juce::Timer
{
public:
    /** How long the mouse rests over the knob before its value shows. */
    static constexpr int hoverDelayMilliseconds = 1000;

    /** Whether value labels appear at all (the editor's "show values" setting); process-wide. */
    static inline bool shouldDisplayPopupLabels = true;

    KXPopupLabelKnob();
    explicit KXPopupLabelKnob (const juce::String& name);
    ~KXPopupLabelKnob() override;

    /** Places the label above (or below) the knob at labelXFactor of its width. */
    virtual void placeValueLabel();
    /** The hover delay's end: shows the label, or hides it when the mouse has gone. */
    void timerCallback() override;
    /** Gives the label the knob's value, and re-places it while it shows. */
    virtual void updateValueLabel();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    std::function<void()> additionalOnMouseDown = [] {};
    std::function<void()> onValueChangeExtra = [] {};
    float labelXFactor = 0.44f;
    float labelYFactor = 0.12f;
    bool placeLabelBelow = false;
    KXSliderValueLabel* valueLabel = nullptr;

protected:
    /** Installs the value-change handling as the slider's onValueChange. */
    void setValueChangeLambda();
    /** The label steps run only for an enabled knob that has a label. */
    bool hasActiveLabel() const { return labelMouse.hasActiveLabel(); }
    void showValueLabel();

private:
    ValueLabelMouseHandling labelMouse { *this, *this, valueLabel, { [this] { showValueLabel(); }, [this] { updateValueLabel(); } } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXPopupLabelKnob)
};
