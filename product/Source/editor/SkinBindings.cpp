/*
 * Ties one panel's skin components to plugin parameters, driven by a constant table of rows. The
 * SkinBindingSet constructor walks the table once, finds each component by name and its parameter
 * by ID, then makes the attachment, value label or hover link that the row's kind asks for. The
 * results stay in the set, so its getters are plain lookups that give null for a skipped row.
 * Hover callbacks are placed on components the set doesn't own, so the destructor takes them off
 * again.
 */
#include "SkinBindings.h"

#include "kx_ui_loader/components/SwitchComponent.h"

#include <cmath>

namespace TonewickGemel
{

const std::vector<SkinBinding>& getSkinBindings()
{
    using K = SkinBindingKind;
    // One parameter may serve several rows: "Reverb On" drives a switch, an LED button and a
    // label, each with its own attachment, so they follow one another through the parameter. The
    // placement of "Volume Knob" anchors its label at half the knob's width and zero height, then
    // shifts it by -1 label width and 0.1 label height.
    static const std::vector<SkinBinding> rows {
        { SkinPanel::main, "Volume Knob", K::slider, "Amp-Gain", true, { 0.5f, 0.0f, -1.0f, 0.1f } },
        { SkinPanel::main, "Power Switch", K::slider, "Bypass" },
        { SkinPanel::main, "Pedal Switch", K::slider, "Pedal" },
        { SkinPanel::main, "Vibrato Switch", K::slider, "Vibrato" },
        { SkinPanel::main, "FX Button", K::panelButton },
        { SkinPanel::main, "Power Lamp", K::lamp },
        { SkinPanel::effects, "Main Button", K::panelButton },
        { SkinPanel::effects, "Intensity Knob", K::slider, "Intensity", true, { 0.5f, 0.0f, -0.89f, 0.0f }, true },
        { SkinPanel::effects, "Speed Knob", K::slider, "Speed", true, { 0.5f, 0.0f, 0.74f, 0.0f }, true },
        { SkinPanel::effects, "Reverb Switch", K::slider, "Reverb On" },
        { SkinPanel::effects, "Level Knob", K::slider, "Reverb Level", true, { 0.5f, 0.0f, -0.9f, 0.0f } },
        { SkinPanel::effects, "Size Knob", K::slider, "Reverb Size", true, { 0.5f, 0.0f, 0.71f, 0.0f } },
        { SkinPanel::effects, "Reverb LEDBtn", K::ledButton, "Reverb On" },
        { SkinPanel::effects, "Vibrato LEDBtn", K::ledButton, "Vibrato" },
        { SkinPanel::effects, "Reverb Label", K::labelSwitch, "Reverb On", false, {}, false, "Reverb LEDBtn" },
        { SkinPanel::effects, "Vibrato Label", K::labelSwitch, "Vibrato", false, {}, false, "Vibrato LEDBtn" },
    };
    return rows;
}

juce::String formatRoomValue (float value)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

namespace
{
juce::Component* find (const std::map<juce::String, juce::Component*>& components, const char* name)
{
    const auto it = components.find (name);
    return it != components.end() ? it->second : nullptr;
}
} // namespace

SkinBindingSet::SkinBindingSet (juce::AudioProcessorValueTreeState& state, SkinPanel panel,
                                const std::map<juce::String, juce::Component*>& components)
{
    using Attachment = juce::AudioProcessorValueTreeState;

    for (const auto& row : getSkinBindings())
    {
        if (row.panel != panel)
            continue;

        auto* component = find (components, row.componentName);
        if (component == nullptr)
            continue;

        // Rows without an ID skip the lookup and keep a null parameter, which is accepted for
        // panel buttons and the lamp; the slider case below dereferences it without another test.
        auto* parameter = *row.parameterId != 0 ? state.getParameter (row.parameterId) : nullptr;
        const bool needsParameter = row.kind != SkinBindingKind::panelButton && row.kind != SkinBindingKind::lamp;
        if (needsParameter && parameter == nullptr)
            continue;

        // A continue inside a case goes on to the next row, so a component of the wrong class gets
        // neither an attachment nor an entry in bound; break leads to that entry.
        switch (row.kind)
        {
            case SkinBindingKind::slider:
            {
                auto* slider = dynamic_cast<juce::Slider*> (component);
                if (slider == nullptr)
                    continue;

                // The attachment comes first because it sets the slider's range and switches the
                // double-click return on by itself; the call after it turns that off again for
                // rows that don't ask for it.
                sliderAttachments.push_back (std::make_unique<Attachment::SliderAttachment> (state, row.parameterId, *slider));

                // Only the vibrato knobs return to their default on a double-click (or Alt-click).
                slider->setDoubleClickReturnValue (row.doubleClickReturnsDefault,
                                                   parameter->convertFrom0to1 (parameter->getDefaultValue()));

                if (row.hasValuePopup)
                {
                    auto popup = std::make_unique<PopupLabelAttachment> (*slider);
                    popup->labelXFactor = row.placement.x;
                    popup->labelYFactor = row.placement.y;
                    popup->labelXOffsetFactor = row.placement.xOffset;
                    popup->labelYOffsetFactor = row.placement.yOffset;
                    popup->label->numDecimals = 1;
                    popups[row.componentName] = std::move (popup);
                }
                // Slider rows alone are listed here; buttons and labels are reached through
                // getBoundComponent().
                controls.emplace_back (component, row.parameterId);
                break;
            }
            case SkinBindingKind::button:
            case SkinBindingKind::ledButton:
            case SkinBindingKind::labelSwitch:
            {
                auto* button = dynamic_cast<juce::Button*> (component);
                if (button == nullptr
                    || (row.kind == SkinBindingKind::ledButton && dynamic_cast<LedButton*> (component) == nullptr))
                    continue;

                auto* label = dynamic_cast<LabelSwitch*> (component);
                if (row.kind == SkinBindingKind::labelSwitch && label == nullptr)
                    continue;

                buttonAttachments.push_back (std::make_unique<Attachment::ButtonAttachment> (state, row.parameterId, *button));

                // The LED is looked up among the skin's components, not in bound, so the label's
                // row may stand before or after the LED's. Without an LED the label keeps its
                // attachment and gets no hover link.
                if (label != nullptr)
                    if (auto* led = dynamic_cast<LedButton*> (find (components, row.hoverPartner)))
                    {
                        juce::Component::SafePointer<LabelSwitch> safeLabel (label);
                        led->onHoverChanged = [safeLabel] (bool over)
                        {
                            if (auto* l = safeLabel.getComponent())
                                l->setHighlighted (over);
                        };
                        hoverLinkedLeds.emplace_back (led);
                    }
                break;
            }
            case SkinBindingKind::panelButton:
                if (dynamic_cast<juce::Button*> (component) == nullptr)
                    continue;
                break;
            case SkinBindingKind::lamp:
                break;
        }

        bound[row.componentName] = component;
    }
}

SkinBindingSet::~SkinBindingSet()
{
    // An LED deleted before this set reads as null here and is passed over.
    for (auto& led : hoverLinkedLeds)
        if (auto* l = dynamic_cast<LedButton*> (led.getComponent()))
            l->onHoverChanged = nullptr;
}

PopupLabelAttachment* SkinBindingSet::getValuePopup (const juce::String& componentName) const
{
    const auto it = popups.find (componentName);
    return it != popups.end() ? it->second.get() : nullptr;
}

juce::Component* SkinBindingSet::getBoundComponent (const juce::String& componentName) const
{
    const auto it = bound.find (componentName);
    return it != bound.end() ? it->second : nullptr;
}
} // namespace TonewickGemel
