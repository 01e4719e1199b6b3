#pragma once

#include "KX_core/value_popups/PopupLabelAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace TonewickGemel
{
/** Which skin a binding row belongs to. */
enum class SkinPanel
{
    main,
    effects
};

/** What a skin component is bound to. */
enum class SkinBindingKind
{
    slider,       // a juce::Slider attached to a parameter
    button,       // a juce::Button attached to a parameter
    ledButton,    // a LedButton attached to a parameter
    labelSwitch,  // a LabelSwitch attached to a parameter, lit while the mouse is over its LED
    panelButton,  // a juce::Button that switches between the two panels
    lamp          // the power lamp (any component)
};

/** Where a knob's value label sits: fraction of the knob's width, fraction of its height,
    offset in label widths, offset in label heights. */
struct ValuePopupPlacement
{
    float x = 0.44f, y = 0.12f, xOffset = 0.0f, yOffset = 0.0f;
};

/** One row of the table that ties the skins' components to the product's parameters. */
struct SkinBinding
{
    SkinPanel panel;
    const char* componentName;
    SkinBindingKind kind;
    const char* parameterId = "";   // empty for the panel buttons and the lamp
    bool hasValuePopup = false;     // a one-decimal value label at `placement`
    ValuePopupPlacement placement {};
    bool doubleClickReturnsDefault = false;
    const char* hoverPartner = "";  // label switches: the LED whose hover lights the label
};

/** The rows, main skin first, each skin in the order its bindings are made. */
const std::vector<SkinBinding>& getSkinBindings();

/** The room knob's value label: the value in percent, rounded to a whole number ("26%" for 0.257). */
juce::String formatRoomValue (float value);

/**
    The live bindings of one skin: the parameter attachments and value labels made from the rows of
    one panel over a skin's name-to-component map. A name the skin lacks, or a component of
    another class than the row needs, is skipped without a message.

    Attachments move the parameter when the control moves and the control when the host moves the
    parameter, through the parameter's own listener (no loop: the attachment ignores its own
    change); the control takes the parameter's value when the binding is made, so opening an
    editor moves nothing. Message thread only; must be released before the components go.
*/
class SkinBindingSet
{
public:
    SkinBindingSet (juce::AudioProcessorValueTreeState& state, SkinPanel panel,
                    const std::map<juce::String, juce::Component*>& components);
    ~SkinBindingSet();

    /** The bound controls with their parameter IDs, for the editor's control table. */
    const std::vector<std::pair<juce::Component*, juce::String>>& getControlParameterIds() const noexcept { return controls; }
    /** The value label of a knob row, or null. */
    PopupLabelAttachment* getValuePopup (const juce::String& componentName) const;
    /** Every value label made, for the layout that sizes them. */
    const std::map<juce::String, std::unique_ptr<PopupLabelAttachment>>& getValuePopups() const noexcept { return popups; }
    /** The component found for a row of any kind, or null. */
    juce::Component* getBoundComponent (const juce::String& componentName) const;

private:
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::map<juce::String, std::unique_ptr<PopupLabelAttachment>> popups;
    std::vector<std::pair<juce::Component*, juce::String>> controls;
    std::map<juce::String, juce::Component*> bound;
    std::vector<juce::Component::SafePointer<juce::Component>> hoverLinkedLeds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SkinBindingSet)
};
} // namespace TonewickGemel
