#pragma once

#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/widgets/SVGToggleButton.h"

/** The main-menu (burger) button, with a red dot in its corner while there is news to read. */
template <typename ColourScheme = TonewickColors>
class MenuButton : public SVGToggleButton
{
public:
    static constexpr int notificationColour = 82;

    MenuButton() : SVGToggleButton ("Menu", "SettingsOff_svg", "SettingsHover_svg") {}

    /** Runs the callback first; a press with Ctrl held goes no further. */
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (additionalOnMouseDown)
            additionalOnMouseDown();

        if (! e.mods.isCtrlDown())
            SVGToggleButton::mouseDown (e);
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        SVGToggleButton::paintButton (g, highlighted, down);

        if (showNotification)
        {
            const auto r = localFloatBounds;
            const float size = 0.18f * r.getHeight();
            g.setColour ((*colours)[notificationColour]);
            g.fillEllipse (r.getX() + 0.7f * size, r.getY() + 0.7f * size, size, size);
        }
    }

    std::function<void()> additionalOnMouseDown = [] {};
    bool showNotification = false;
    juce::SharedResourcePointer<ColourScheme> colours;
};
