/*
 * Keeps one selected index and paints the strip frame of that index, while a row of invisible
 * child buttons turns clicks into calls of setSelectedButtonIndex. That method brings the index,
 * the toggle states, the repaint and the callback into line; the constructor only sets the
 * starting state, without a callback. A button's place in the vector is its index, its frame
 * number and its place from the left.
 */
#include "kx_ui_loader/components/RadioButtonGroup.h"

#include "kx_ui_loader/components/SkinDrawing.h"

namespace KorvaneDigital::UILoading
{
// The group draws the selection itself; its buttons only take the clicks.
class RadioButtonGroup::InvisibleToggle : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;
    void paintButton (juce::Graphics&, bool, bool) override {}
};

RadioButtonGroup::RadioButtonGroup (const juce::String& name, std::vector<juce::Image> f, juce::Image mask, juce::Image hitMask,
                                    int numberOfButtons)
    : juce::Component (name), SkinFrames (*this, std::move (f), std::move (mask), std::move (hitMask))
{
    setOpaque (false);

    // One button per element frame, also for frames that are missing (they show as missing).
    const int count = numberOfButtons >= 0 ? numberOfButtons : getNumFrames();

    for (int i = 0; i < count; ++i)
    {
        auto button = std::make_unique<InvisibleToggle> (name + "_" + juce::String (i));
        // JUCE applies a radio group id among siblings of one parent, so the fixed 1 does not link
        // two groups.
        button->setRadioGroupId (1);
        button->onClick = [this, i] { setSelectedButtonIndex (i); };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    if (! buttons.empty())
    {
        buttons.front()->setToggleState (true, juce::dontSendNotification);
        selected = 0;
    }
}

RadioButtonGroup::~RadioButtonGroup() = default;

juce::ToggleButton* RadioButtonGroup::getButton (int index) const
{
    return juce::isPositiveAndBelow (index, getNumButtons()) ? buttons[(size_t) index].get() : nullptr;
}

void RadioButtonGroup::setSelectedButtonIndex (int index)
{
    if (! juce::isPositiveAndBelow (index, getNumButtons()))
        return;

    // Compared before selected is overwritten. Clicking the selected button again repaints but
    // does not call onSelectionChanged.
    const bool changed = index != selected;
    selected = index;

    for (int i = 0; i < getNumButtons(); ++i)
        buttons[(size_t) i]->setToggleState (i == index, juce::dontSendNotification);

    repaint();

    // Comes last, so a listener that asks for the index or a button's state already gets the new
    // one.
    if (changed && onSelectionChanged)
        onSelectionChanged (index);
}

void RadioButtonGroup::paint (juce::Graphics& g)
{
    drawFrame (g, selected, "RadioButtonGroup: " + getName());
}

void RadioButtonGroup::resized()
{
    if (buttons.empty())
        return;

    // Whole-number division: 100 pixels and 3 buttons give 33 each, at 0, 33 and 66, and the last
    // pixel column belongs to no button.
    const int buttonWidth = getWidth() / getNumButtons();

    for (int i = 0; i < getNumButtons(); ++i)
        buttons[(size_t) i]->setBounds (i * buttonWidth, 0, buttonWidth, getHeight());
}
} // namespace KorvaneDigital::UILoading
