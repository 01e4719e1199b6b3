#pragma once

#include "KX_core/widgets/FloatPrecisionComponents.h"
#include "Tonewick_core/widgets/VellumButtons.h"

/** The cabinet menu's row for the user's own impulse-response file: the file's name as a wide
    toggle, with arrows at both ends that step through the files of the user's folder. */
template <typename ColourScheme = TonewickColors>
class CustomIrDropdownItem : public FloatPrecisionComponent
{
public:
    explicit CustomIrDropdownItem (const juce::String& name) : FloatPrecisionComponent (name)
    {
        irButton.setName ("custom ir button");
        irButton.setButtonText ("Custom IR");
        addAndMakeVisible (irButton);
        addAndMakeVisible (previousButton);
        addAndMakeVisible (nextButton);
        addMouseListener (this, true);
    }

    ~CustomIrDropdownItem() override { removeMouseListener (this); }

    void mouseExit (const juce::MouseEvent&) override
    {
        // The row's buttons cover it: their exits arrive here too, and moving from an arrow to the
        // toggle is not leaving the row.
        if (isMouseOver (true))
            return;

        if (arrowWasPressed)
        {
            arrowWasPressed = false;

            if (onMouseLeftAfterArrow)
                onMouseLeftAfterArrow();
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent == &irButton)
        {
            if (onChosen)
                onChosen();
        }
        else if (e.eventComponent == &previousButton || e.eventComponent == &nextButton)
        {
            arrowWasPressed = true;
        }
    }

    void resized() override
    {
        const float width = localFloatBounds.getWidth(), height = localFloatBounds.getHeight();
        irButton.setBoundsFloat (0.0f, 0.0f, width, height);
        previousButton.setBoundsFloat (0.47f * height, 0.075f * height, 0.5f * height, height);
        nextButton.setBoundsFloat (width - 0.5f * height - 0.47f * height, 0.075f * height, 0.5f * height, height);
    }

    std::function<void()> onMouseLeftAfterArrow = [] {};
    std::function<void()> onChosen = [] {};
    VellumPrevNextButton<ColourScheme> previousButton { false };
    VellumPrevNextButton<ColourScheme> nextButton { true };
    VellumCustomIRToggleButton<ColourScheme> irButton;
    bool arrowWasPressed = false;
};
