#pragma once

#include "kx_ui_loader/components/SkinFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace KorvaneDigital::UILoading
{
/** A two-state image switch ("SWITCH", "TOGGLE"): a toggle button that starts off, flips on each
    click and shows frame 0 when off, frame 1 when on. A release with Control and Command held
    does not flip it. */
class SwitchComponent : public juce::ToggleButton,
                        public SkinFrames
{
public:
    SwitchComponent (const juce::String& name, std::vector<juce::Image> frames, juce::Image mask = {}, juce::Image hitMask = {});

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override { return hitTestMask (x, y); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchComponent)
};

/** A toggle button that is drawn only while the mouse is over it ("HOOVERABLE", "LED"): frame 0
    then lies over whatever the skin shows beneath. */
class HooverableSwitchComponent : public juce::ToggleButton
{
public:
    HooverableSwitchComponent (const juce::String& name, std::vector<juce::Image> frames, juce::Image hitMask = {});

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool hitTest (int x, int y) override { return HitBoxMaskTester::hitTest (*this, x, y, hitboxMask); }

private:
    std::vector<juce::Image> frames;
    const juce::Image hitboxMask;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HooverableSwitchComponent)
};
} // namespace KorvaneDigital::UILoading

/** An effects-panel LED ("LEDBTN"): frame 1 always, frame 0 over it while on. Takes clicks in the
    ellipse of its bounds and reports the mouse entering and leaving. */
class LedButton : public juce::Button,
                  public KorvaneDigital::UILoading::SkinFrames
{
public:
    LedButton (const juce::String& name, std::vector<juce::Image> frames);

    /** Called with true when the mouse enters, false when it leaves. */
    std::function<void (bool)> onHoverChanged;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool hitTest (int x, int y) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedButton)
};

/** An effects-panel label ("LABEL"): frame 0 normally, frame 1 while highlighted (mouse over it
    or its LED). Clicking toggles it. */
class LabelSwitch : public juce::Button,
                    public KorvaneDigital::UILoading::SkinFrames
{
public:
    LabelSwitch (const juce::String& name, std::vector<juce::Image> frames);

    void setHighlighted (bool shouldBeHighlighted);
    bool isHighlighted() const noexcept { return highlighted; }

    void paintButton (juce::Graphics& g, bool mouseOver, bool down) override;

private:
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelSwitch)
};
