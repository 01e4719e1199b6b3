/*
 * Turns an XML text asset into a list of accessibility texts and writes them onto components. The
 * loader fetches the asset as a string, parses it and builds one entry per matching child of the
 * root. The free function then asks a caller-supplied lookup for each entry's component and
 * applies the entry to it.
 */
#include "kx_accessibility_utils/AccessibilityProperties.h"

#include "bounded_xml/BoundedXml.h"

namespace KorvaneDigital::Accessibility
{
namespace
{
const juce::String rootTag { "ACCESSIBILITY_PROPERTIES" };
const juce::String entryTag { "ENTRY" };
} // namespace

AccessibilityProperties::AccessibilityProperties (const juce::XmlElement* element)
{
    if (element == nullptr || ! element->hasTagName (entryTag))
        return;

    name = element->getStringAttribute ("Name");
    title = element->getStringAttribute ("Title");
    description = element->getStringAttribute ("Description");
    helpText = element->getStringAttribute ("HelpText");
    explicitFocusOrder = element->getIntAttribute ("ExplicitFocusOrder");
}

void AccessibilityProperties::applyToComponent (juce::Component* component) const
{
    if (component == nullptr)
        return;

    // The five properties are overwritten together: an attribute absent from the XML clears the
    // text the component had, and an absent focus order becomes 0, which JUCE treats as no
    // explicit order.
    component->setName (name);
    component->setTitle (title);
    component->setDescription (description);
    component->setHelpText (helpText);
    component->setExplicitFocusOrder (explicitFocusOrder);
}

std::vector<AccessibilityProperties> AccessibilityPropertiesLoader::loadAccessibilityProperties (const juce::String& fileName) const
{
    std::vector<AccessibilityProperties> entries;
    const auto text = getStringFromAsset (fileName);

    if (text.isEmpty())
        return entries;

    kx::xml::Verdict verdict;
    const auto root = kx::xml::parse (text, kx::xml::Limits {}, verdict);

    if (root == nullptr || ! root->hasTagName (rootTag))
        return entries;

    for (const auto* child : root->getChildWithTagNameIterator (entryTag))
        entries.emplace_back (child);

    return entries;
}

void setAccessibilityProperties (const std::vector<AccessibilityProperties>& entries,
                                 const std::function<juce::Component* (const juce::String& name)>& findComponent)
{
    if (findComponent == nullptr)
        return;

    // A null from the lookup is skipped inside applyToComponent. If two entries lead to the same
    // component, the later one wins.
    for (const auto& entry : entries)
        entry.applyToComponent (findComponent (entry.name));
}
} // namespace KorvaneDigital::Accessibility
