#pragma once

#include "KX_core/buttons/KXTooltipConnectedButtons.h"
#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/theme/Fonts.h"

/** Text button of the sibling product's style, holding the family's tables; it draws nothing of
    its own beyond juce::TextButton. */
template <typename ColourScheme = TonewickColors>
class VellumTextButton : public KXTooltipConnectedTextButton
{
public:
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<ColourScheme> colours;
};

/** The custom impulse-response row's "previous" and "next" arrows: a thin chevron. */
template <typename ColourScheme = TonewickColors>
class VellumPrevNextButton : public VellumTextButton<ColourScheme>
{
public:
    explicit VellumPrevNextButton (bool next) : isNext (next) {}

    /** The chevron's colour for a state. */
    juce::Colour chevronColour (bool highlighted, bool down) const
    {
        const juce::Colour dimmed (180, 180, 180);
        const bool customMode = isCustomIrModeOn && isCustomIrModeOn();

        if (! this->isEnabled())
            return juce::Colour (105, 105, 105);
        if (down)
            return juce::Colours::white.withAlpha (0.85f);
        if (highlighted)
            return customMode ? dimmed : juce::Colours::white;
        return customMode ? juce::Colours::white : dimmed;
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto r = this->localFloatBounds;
        const float width = r.getWidth(), height = r.getHeight();
        const float size = 0.4f * height, a = 0.7f * size, top = (height - size) / 2.0f;

        juce::Path chevron;

        if (isNext)
        {
            const float x = width - a - 0.1f * height;
            chevron.startNewSubPath (x, top);
            chevron.lineTo (x + a, top + size / 2.0f);
            chevron.lineTo (x, top + size);
        }
        else
        {
            const float x = r.getX() + 0.1f * height;
            chevron.startNewSubPath (x + a, top);
            chevron.lineTo (x, top + size / 2.0f);
            chevron.lineTo (x + a, top + size);
        }

        g.setColour (chevronColour (highlighted, down));
        g.strokePath (chevron, juce::PathStrokeType (0.08f * height, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    std::function<bool()> isCustomIrModeOn = [] { return false; };
    bool isNext;
};

/** Toggle button of the sibling product's style with a press callback. */
template <typename ColourScheme = TonewickColors>
class VellumToggleButton : public KXTooltipConnectedToggleButton
{
public:
    std::function<void()> onPress = [] {};
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<ColourScheme> colours;
};

/** The custom impulse-response row's file-name toggle: a click can switch it on but never off;
    the name is shortened with an ellipsis between the arrows' margins. */
template <typename ColourScheme = TonewickColors>
class VellumCustomIRToggleButton : public VellumToggleButton<ColourScheme>
{
public:
    static constexpr int highlightColour = 11, textColour = 68, fontEntry = 2;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! this->getToggleState() && ! isHostReservedMouseChord (e.mods))
            juce::Button::mouseDown (e);

        if (this->onPress)
            this->onPress();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! this->getToggleState() && ! isHostReservedMouseChord (e.mods))
            juce::Button::mouseUp (e);
    }

    /** The text's area for a button of width × height: clear of the arrows on both sides. */
    static juce::Rectangle<float> textArea (float width, float height)
    {
        const float margin = juce::jmax (1.05f * height, 0.068f * width);
        return { margin, 0.0f, juce::jmax (width - 2.0f * margin, 0.0f), height };
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool) override
    {
        const float width = (float) this->getWidth(), height = (float) this->getHeight();
        auto& colours = *this->colours;

        if (highlighted)
        {
            g.setColour (colours[highlightColour].withAlpha (0.8f));
            g.fillRoundedRectangle (0.0f, 0.0f, width, height, 0.05f * height);
        }

        g.setColour (isCustomIrModeOn && isCustomIrModeOn() ? juce::Colours::white : colours[textColour].withAlpha (0.5f));
        g.setFont ((*this->fonts)[fontEntry].withHeight (0.58f * height));
        g.drawText (this->getButtonText(), textArea (width, height), juce::Justification::centred, true);
    }

    std::function<bool()> isCustomIrModeOn = [] { return false; };
};
