/*
 * Adds a value label to a slider from outside, by listening to its mouse and component events and
 * wrapping its onValueChange. The constructor builds the label and the resize callback, then
 * initLabel connects everything; the destructor undoes the connections before the label goes.
 * Hovering shows the label through the timer, while presses, drags and double-clicks show it at
 * once. The label's own timed hide ends the Alt-click and double-click cases.
 */
#include "KX_core/value_popups/PopupLabelAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Entries of KXColors that value labels use: text, background, outline.
constexpr int labelTextColour = 11, labelBackgroundColour = 2, labelOutlineColour = 16;
} // namespace

PopupLabelAttachment::PopupLabelAttachment (juce::Slider& sliderToWatch) : slider (sliderToWatch)
{
    juce::SharedResourcePointer<KXColors> colours;
    label = std::make_unique<KXSliderValueLabel> ((*colours)[labelTextColour], (*colours)[labelBackgroundColour],
                                                  (*colours)[labelOutlineColour], 0.75f);
    label->stripTrailingZero = false;
    // Runs only from componentMovedOrResized, so the label keeps the default 60 by 25 size and gap
    // of 5 until the slider is first resized.
    onResizeCallback = [this] (float& width, float& height, float& gap) { sizeFromEditorHeight (slider, width, height, gap); };
    initLabel();
}

PopupLabelAttachment::~PopupLabelAttachment()
{
    // Everything is detached first, so that no event or value change can reach the label once it
    // is destroyed. Deleting the label also takes it out of its parent.
    slider.removeMouseListener (this);
    slider.removeComponentListener (this);
    stopTimer();
    slider.onValueChange = previousOnValueChange;
    label.reset();
}

void PopupLabelAttachment::copySizesIntoLabel()
{
    label->labelWidth = labelWidth;
    label->labelHeight = labelHeight;
    label->labelGap = labelGap;
}

void PopupLabelAttachment::initLabel()
{
    copySizesIntoLabel();

    if (auto* parent = slider.getParentComponent())
        parent->addChildComponent (*label);

    slider.addMouseListener (this, false);
    slider.addComponentListener (this);

    previousOnValueChange = slider.onValueChange;
    slider.onValueChange = [this]
    {
        if (previousOnValueChange)
            previousOnValueChange();

        if (label != nullptr)
        {
            updateLabel();
            // A value that is still changing keeps the label up, even if an Alt-click has already
            // started the countdown.
            label->cancelTimedHide();
        }
    };
}

void PopupLabelAttachment::sizeFromEditorHeight (const juce::Slider& slider, float& width, float& height, float& gap)
{
    auto* editor = slider.findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (editor == nullptr)
        return;

    // An editor 600 high gives a height of 27.3, a width of about 48 and a gap of about 5.5.
    height = (float) editor->getHeight() * 0.035f * 1.3f;
    width = 1.76f * height;
    gap = 0.2f * height;
}

void PopupLabelAttachment::positionLabel()
{
    const auto bounds = slider.getBounds().toFloat();
    const float lw = label->labelWidth, lh = label->labelHeight, gap = label->labelGap;
    // With the default factors, a slider 50 wide at x = 100 and a label 60 wide give 100 + 22 + 0
    // - 30 = 92. The Y offset below is subtracted in both cases, so a positive labelYOffsetFactor
    // raises the label whether it sits above or below.
    const float x = bounds.getX() + labelXFactor * bounds.getWidth() + labelXOffsetFactor * labelWidth - lw / 2.0f;
    const float y = placeLabelBelow
                        ? bounds.getBottom() + labelYFactor * bounds.getHeight() - labelYOffsetFactor * labelHeight + gap
                        : bounds.getY() - labelYFactor * bounds.getHeight() - labelYOffsetFactor * labelHeight - gap - lh;
    label->setBoundsFloat (x, y, lw, lh);
    label->toFront (false);
}

void PopupLabelAttachment::updateLabel()
{
    label->setValue ((float) slider.getValue());

    if (label->isVisible())
        positionLabel();
}

void PopupLabelAttachment::timerCallback()
{
    stopTimer();

    if (label == nullptr || label->isVisible())
        return;

    // updateLabel places only a visible label, so a hidden one has to be placed here or it would
    // appear at its previous position.
    positionLabel();
    updateLabel();
    label->setVisible (globalPopupLabelsEnabled);
}

void PopupLabelAttachment::mouseEnter (const juce::MouseEvent&)
{
    startTimer (hoverDelayMilliseconds);
}

void PopupLabelAttachment::mouseExit (const juce::MouseEvent&)
{
    stopTimer();

    // A label with a timed hide pending stays up after the mouse leaves, and its own timer hides
    // it.
    if (label != nullptr && ! label->hidePending)
        label->setVisible (false);
}

void PopupLabelAttachment::mouseDown (const juce::MouseEvent& e)
{
    stopTimer();

    if (label == nullptr || ! slider.isEnabled() || ! globalPopupLabelsEnabled)
        return;

    label->setVisible (true);
    positionLabel();
    updateLabel();

    if (e.mods.isAltDown())
        label->startTimedHide();
}

void PopupLabelAttachment::mouseDrag (const juce::MouseEvent&)
{
    if (label == nullptr || ! slider.isEnabled() || ! globalPopupLabelsEnabled)
        return;

    label->setVisible (true);
    label->cancelTimedHide();
    updateLabel();
}

void PopupLabelAttachment::mouseUp (const juce::MouseEvent& e)
{
    if (label == nullptr || isHostReservedMouseChord (e.mods) || ! slider.isEnabled())
        return;

    if (e.mods.isAltDown())
        label->startTimedHide();
    else
        label->setVisible (false);
}

void PopupLabelAttachment::mouseDoubleClick (const juce::MouseEvent&)
{
    if (label == nullptr || ! slider.isEnabled() || ! globalPopupLabelsEnabled)
        return;

    // JUCE sends the double-click after the second release, when mouseUp has normally hidden the
    // label, so it is shown again here and left to the timed hide.
    label->setVisible (true);
    positionLabel();
    updateLabel();
    label->startTimedHide();
}

void PopupLabelAttachment::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // A pure move is ignored because it does not change the size. The new sizes take effect on
    // screen at the next positionLabel.
    if (&component != &slider || ! wasResized || ! onResizeCallback || label == nullptr)
        return;

    onResizeCallback (labelWidth, labelHeight, labelGap);
    copySizesIntoLabel();
}
