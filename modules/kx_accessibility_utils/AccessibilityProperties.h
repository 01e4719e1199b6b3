#pragma once

#include "kx_binary_asset_utilities/BinaryAssetLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Accessibility texts for named components, read from an XML asset:
//   <ACCESSIBILITY_PROPERTIES>
//     <ENTRY Name="..." Title="..." Description="..." HelpText="..." ExplicitFocusOrder="1"/>
//   </ACCESSIBILITY_PROPERTIES>
// Other child elements are ignored; entries keep document order.
namespace KorvaneDigital::Accessibility
{
struct AccessibilityProperties
{
    // Reads an "ENTRY" element; anything else (or null) leaves every field empty.
    explicit AccessibilityProperties (const juce::XmlElement* element = nullptr);

    // Sets the component's name, title, description, help text and focus order.
    void applyToComponent (juce::Component* component) const;

    juce::String name, title, description, helpText;
    int explicitFocusOrder = 0;
};

class AccessibilityPropertiesLoader : public BinaryAssetUtilities::BinaryAssetLoader
{
public:
    using BinaryAssetLoader::BinaryAssetLoader;
    ~AccessibilityPropertiesLoader() override = default;

    // The entries of the asset; empty when it is missing, does not parse or has another root.
    std::vector<AccessibilityProperties> loadAccessibilityProperties (const juce::String& fileName) const;
};

// Applies each entry to the component findComponent returns for its name, if any.
void setAccessibilityProperties (const std::vector<AccessibilityProperties>& entries,
                                 const std::function<juce::Component* (const juce::String& name)>& findComponent);
} // namespace KorvaneDigital::Accessibility
