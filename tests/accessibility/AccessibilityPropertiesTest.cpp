/*
 * Checks how accessibility texts travel from an XML asset to components. A loader over the fake
 * resource table turns the ENTRY elements into property records, and setAccessibilityProperties
 * then asks a caller-supplied function for the component of each name. The tests cover the
 * parsing, the assets that yield nothing, and the final application to real components.
 */
#include <gtest/gtest.h>

#include "accessibility/FakeResourceTable.h"
#include "kx_accessibility_utils/AccessibilityProperties.h"

using namespace KorvaneDigital::Accessibility;

namespace
{
AccessibilityPropertiesLoader makeLoader()
{
    return { fake_resources::namedResourceList(), fake_resources::count, &fake_resources::getNamedResource,
             &fake_resources::getNamedResourceOriginalFilename };
}
} // namespace

TEST (AccessibilityProperties, ReadsEntriesInDocumentOrderWithDefaultsForMissingAttributes)
{
    const auto entries = makeLoader().loadAccessibilityProperties ("accessibility_properties.xml");
    // The asset has four child elements; the COMMENT one is skipped although it carries a Name.
    ASSERT_EQ (entries.size(), 3u);

    EXPECT_EQ (entries[0].name, "gain");
    EXPECT_EQ (entries[0].title, "Gain");
    EXPECT_EQ (entries[0].description, "Amplifier gain");
    EXPECT_EQ (entries[0].helpText, "Turn for more drive");
    EXPECT_EQ (entries[0].explicitFocusOrder, 2);

    EXPECT_EQ (entries[1].name, "nobody");
    EXPECT_EQ (entries[2].name, "power");
    EXPECT_EQ (entries[2].title, juce::String());
    EXPECT_EQ (entries[2].explicitFocusOrder, 0);
}

TEST (AccessibilityProperties, UnusableAssetsGiveNoEntries)
{
    const auto loader = makeLoader();
    // Each file fails at another stage: no such resource, zero bytes, XML cut off, an ENTRY as the
    // root instead of a child, and a well-formed root without entries.
    for (const char* fileName : { "missing.xml", "empty.txt", "broken.xml", "entry_root.xml", "metadata.xml" })
        EXPECT_TRUE (loader.loadAccessibilityProperties (fileName).empty()) << fileName;

    const juce::XmlElement notAnEntry ("COMMENT");
    // A wrong tag and a null element must both leave the defaults in place.
    const AccessibilityProperties fromOther (&notAnEntry), fromNothing (nullptr);
    for (const auto* p : { &fromOther, &fromNothing })
    {
        EXPECT_TRUE (p->name.isEmpty());
        EXPECT_EQ (p->explicitFocusOrder, 0);
    }
}

TEST (AccessibilityProperties, AppliesEntriesToTheComponentsFoundByName)
{
    juce::Component gain, power, untouched;
    gain.setName ("gain");
    power.setName ("power");
    // A title set beforehand shows below that an entry without a Title clears the old one.
    power.setTitle ("Power switch");
    untouched.setName ("tone");
    untouched.setDescription ("kept");

    std::map<juce::String, juce::Component*> byName { { "gain", &gain }, { "power", &power }, { "tone", &untouched } };
    juce::StringArray asked;

    setAccessibilityProperties (makeLoader().loadAccessibilityProperties ("accessibility_properties.xml"),
                                [&] (const juce::String& name) -> juce::Component* {
                                    asked.add (name);
                                    const auto found = byName.find (name);
                                    // Null is a legal answer: "nobody" has an entry but no
                                    // component, and the entries after it must still be applied.
                                    return found != byName.end() ? found->second : nullptr;
                                });

    // Lookups are driven by the entries, in document order, so "tone" is never asked for and its
    // component keeps its description.
    EXPECT_EQ (asked.joinIntoString (","), "gain,nobody,power");

    EXPECT_EQ (gain.getTitle(), "Gain");
    EXPECT_EQ (gain.getDescription(), "Amplifier gain");
    EXPECT_EQ (gain.getHelpText(), "Turn for more drive");
    EXPECT_EQ (gain.getExplicitFocusOrder(), 2);

    // Every field is set from the entry, also those the entry leaves empty.
    EXPECT_EQ (power.getName(), "power");
    EXPECT_EQ (power.getTitle(), juce::String());
    EXPECT_EQ (power.getDescription(), "Switches the amplifier on");

    EXPECT_EQ (untouched.getDescription(), "kept");

    AccessibilityProperties().applyToComponent (nullptr); // no effect, no crash
}
