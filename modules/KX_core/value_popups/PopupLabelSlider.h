#pragma once

#include "KX_core/value_popups/KXSliderValueLabel.h"
#include "KX_core/value_popups/ValueLabelMouseHandling.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"

/** A horizontal slider that shows its value in a KXSliderValueLabel while hovered, pressed or
    double-clicked, as KXPopupLabelKnob does; the label is brought to the front whenever it shows. */
class PopupLabelSlider : public FloatPrecisionHorizontalSlider,
                         public juce::Timer
{
public:
    static constexpr int hoverDelayMilliseconds = 1000;

    /** Whether value labels appear at all; process-wide. */
    static inline bool shouldDisplayPopupLabels = true;

    PopupLabelSlider();
    ~PopupLabelSlider() override;

    /** Places the label centred on labelXFactor of the slider's width, above or below it. */
    virtual void placeValueLabel();
    /** The hover delay's end: places, updates and shows the label. */
    void timerCallback() override;
    /** Gives the label the slider's value, and re-places it while it shows. */
    virtual void updateValueLabel();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    std::function<void()> additionalOnMouseDown = [] {};
    float labelXFactor = 0.0f;
    float labelYFactor = 0.0f;
    bool placeLabelBelow = false;
    juce::SharedResourcePointer<KXColors> colours;
    KXSliderValueLabel* valueLabel = nullptr;

protected:
    bool hasActiveLabel() const { return labelMouse.hasActiveLabel(); }
    void showValueLabel();
    /** The label's top-left for an anchor x (in the parent) at which the label is centred. */
    void placeValueLabelAt (float anchorX);

private:
    ValueLabelMouseHandling labelMouse { *this, *this, valueLabel, { [this] { showValueLabel(); }, [this] { updateValueLabel(); } } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupLabelSlider)
};
