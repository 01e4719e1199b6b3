#pragma once

#include "kx_ui_loader/components/SkinFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace KorvaneDigital::UILoading
{
/** A row of image radio buttons ("BUTTONS"): frame i of the strip shows button i selected. The
    group is cut into one invisible toggle button per frame, side by side; button 0 starts
    selected. */
class RadioButtonGroup : public juce::Component,
                         public SkinFrames
{
public:
    RadioButtonGroup (const juce::String& name, std::vector<juce::Image> frames, juce::Image mask = {}, juce::Image hitMask = {},
                      int numberOfButtons = -1);
    ~RadioButtonGroup() override;

    int getNumButtons() const noexcept { return (int) buttons.size(); }
    juce::ToggleButton* getButton (int index) const;
    int getSelectedButtonIndex() const noexcept { return selected; }
    /** Ignored for an index outside the buttons. */
    void setSelectedButtonIndex (int index);

    /** Called after the selection changed by a click or setSelectedButtonIndex. */
    std::function<void (int)> onSelectionChanged;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool hitTest (int x, int y) override { return hitTestMask (x, y); }

private:
    class InvisibleToggle;

    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
    int selected = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButtonGroup)
};
} // namespace KorvaneDigital::UILoading
