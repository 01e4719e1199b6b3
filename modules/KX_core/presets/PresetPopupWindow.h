#pragma once

#include "KX_core/presets/PresetManagerControls.h"

#include <functional>
#include <memory>

/** A rounded panel of the preset bar with a quit cross, shown over the bar's host. */
class PresetPopupWindow : public FloatPrecisionComponent
{
public:
    PresetPopupWindow();
    ~PresetPopupWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    virtual void addComponents() {}
    virtual void placeComponents() {}
    virtual void placeVeil() {}

    void open();
    void close();

    std::function<void()> onWindowClose = [] {};
    std::function<void()> onWindowOpen = [] {};
    juce::SharedResourcePointer<KX_Core::PresetManager::Colors> popupColours;
    juce::SharedResourcePointer<KX_Core::PresetManager::Fonts> popupFonts;
    std::unique_ptr<PresetManagerQuitButton> popupQuitButton;
};
