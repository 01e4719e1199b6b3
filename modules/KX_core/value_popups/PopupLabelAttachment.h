#pragma once

#include "KX_core/value_popups/KXSliderValueLabel.h"

#include <memory>

/** Gives an existing juce::Slider a value label of its own, shown while the slider is hovered,
    pressed, dragged or double-clicked. The attachment only listens: the slider's own mouse
    handling is untouched. It must not outlive the slider; its destructor gives the slider back
    the onValueChange it had. */
class PopupLabelAttachment : public juce::MouseListener,
                             public juce::Timer,
                             public juce::ComponentListener
{
public:
    static constexpr int hoverDelayMilliseconds = 1000;

    /** Whether value labels appear at all; process-wide. */
    static inline bool globalPopupLabelsEnabled = true;

    explicit PopupLabelAttachment (juce::Slider& sliderToWatch);
    ~PopupLabelAttachment() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void timerCallback() override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    /** Places the label by the slider and brings it to the front. */
    virtual void positionLabel();
    /** Gives the label the slider's value, and re-places it while it shows. */
    virtual void updateLabel();

    /** Label sizes from the height of the editor that holds the slider (height 0.0455 of it, width
        1.76 heights, gap 0.2 heights); unchanged when the slider is in no editor. */
    static void sizeFromEditorHeight (const juce::Slider& slider, float& width, float& height, float& gap);

    juce::Slider& slider;
    std::unique_ptr<KXSliderValueLabel> label;
    std::function<void()> previousOnValueChange;
    std::function<void (float&, float&, float&)> onResizeCallback;
    float labelXFactor = 0.44f, labelYFactor = 0.12f;
    float labelXOffsetFactor = 0.0f, labelYOffsetFactor = 0.0f;
    bool placeLabelBelow = false;
    float labelWidth = 60.0f, labelHeight = 25.0f, labelGap = 5.0f;

private:
    void initLabel();
    void copySizesIntoLabel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupLabelAttachment)
};
