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

RadioButtonGroup::RadioButtonGroup (const juce::String& name, std::vector<juce::Image> f)
    : juce::Component (name), frames (std::move (f))
{
    setOpaque (false);

    for (int i = 0; i < (int) frames.size(); ++i)
    {
        auto button = std::make_unique<InvisibleToggle> (name + "_" + juce::String (i));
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

    const bool changed = index != selected;
    selected = index;

    for (int i = 0; i < getNumButtons(); ++i)
        buttons[(size_t) i]->setToggleState (i == index, juce::dontSendNotification);

    repaint();

    if (changed && onSelectionChanged)
        onSelectionChanged (index);
}

void RadioButtonGroup::paint (juce::Graphics& g)
{
    SkinDrawing::drawFrame (g, *this, frames, selected, "RadioButtonGroup: " + getName());
}

void RadioButtonGroup::resized()
{
    if (buttons.empty())
        return;

    const int buttonWidth = getWidth() / getNumButtons();

    for (int i = 0; i < getNumButtons(); ++i)
        buttons[(size_t) i]->setBounds (i * buttonWidth, 0, buttonWidth, getHeight());
}
} // namespace KorvaneDigital::UILoading
