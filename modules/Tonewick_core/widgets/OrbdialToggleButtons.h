#pragma once

#include "KX_core/image_assets/KXImageAssetComponent.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"
#include "Tonewick_core/assets/TonewickImageAssets.h"
#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/theme/Fonts.h"

/** Float-precision toggle of the sibling product line's style, holding the family's tables. */
template <typename ColourScheme = TonewickColors>
class OrbdialToggleButton : public FloatPrecisionToggleButton
{
public:
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<ColourScheme> colours;
};

/** A two-position switch drawn from two bitmaps (frame 0 on, frame 1 off). A click toggles it;
    dragging past its middle sets it: up turns it on, down off, without a toggle on release.
    A press with Ctrl held does nothing. */
template <typename ColourScheme = TonewickColors>
class OrbdialImageToggleButton : public OrbdialToggleButton<ColourScheme>,
                                 public KXImageAssetComponent
{
public:
    OrbdialImageToggleButton (juce::String onImageName, juce::String offImageName)
        : OrbdialImageToggleButton (getImageFromAssets (onImageName.toRawUTF8()), getImageFromAssets (offImageName.toRawUTF8()))
    {
    }

    OrbdialImageToggleButton (juce::Image onImage, juce::Image offImage)
    {
        normalImages.add (new juce::Image (onImage));
        normalImages.add (new juce::Image (offImage));
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (additionalOnMouseDown)
            additionalOnMouseDown();

        if (! e.mods.isCtrlDown())
            OrbdialToggleButton<ColourScheme>::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! e.mouseWasDraggedSinceMouseDown())
            return;

        const auto& r = this->localFloatBounds;
        this->setToggleState (e.position.y < r.getCentreY(), juce::sendNotification);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.mods.isCtrlDown())
            return;

        if (e.mouseWasDraggedSinceMouseDown())
        {
            // The drag has set the switch; the press must not also count as a click, but the
            // button must not stay drawn as held down either.
            this->setState (this->isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
            return;
        }

        OrbdialToggleButton<ColourScheme>::mouseUp (e);
    }

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        drawFrame (g, this->getToggleState() ? 0 : 1, this->localFloatBounds);
    }

    void getResampledAssets() override {}

    std::function<void()> additionalOnMouseDown = [] {};
};

/** The family's silver two-position switch. */
template <typename ColourScheme = TonewickColors>
class SilverSwitchButton : public OrbdialImageToggleButton<ColourScheme>
{
public:
    SilverSwitchButton (juce::String onImageName, juce::String offImageName)
        : OrbdialImageToggleButton<ColourScheme> (std::move (onImageName), std::move (offImageName))
    {
    }
};
