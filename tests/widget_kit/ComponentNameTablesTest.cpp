/*
 * Checks the tables of names, descriptions and help texts that are applied to components. The
 * tests pin the table sizes and selected rows, so an inserted or dropped row shows as a shift.
 * They then compare rows that repeat, and finally write one entry onto a juce::Component.
 */
#include "KX_core/names/KXComponentNames.h"
#include "Tonewick_core/names/OrbdialComponentNames.h"

#include <gtest/gtest.h>

TEST (ComponentNameTables, SizesAndTellingEntries)
{
    const KXComponentNames kx;
    const OrbdialComponentNames orbdial;
    const TonewickComponentNames tonewick;

    EXPECT_EQ (KXComponentNames::numEntries, 54);
    EXPECT_EQ (OrbdialComponentNames::numEntries, 38);
    EXPECT_EQ (TonewickComponentNames::numEntries, 39);

    const struct
    {
        // Bound by reference, so the three tables above must outlive the loop that reads the
        // cases.
        const ComponentNameEntry& entry;
        const char* name;
        const char* description;
    } cases[] = {
        { kx[0], "Close", "Close Window" },
        { kx[8], "Value Popups on", "" },
        { kx[17], "Mute", "Mute output" },
        { kx[25], "About", "About window" },
        { kx[38], "Decrease BPM", "Decrease metronome BPM" },
        { kx[53], "Speed Trainer Enabled", "" },
        { orbdial[24], "Cab 1", "Use the first cab" },
        { orbdial[37], "Cab Menu", "Open cab menu" },
        { tonewick[24], "Matched Cab", "Use the matched cab" },
        { tonewick[25], "Alt Cab", "Use the alternative cab" },
        { tonewick[26], "Big Cab", "Use the big cab" },
        { tonewick[27], "No Cab", "No cab ir" },
        { tonewick[38], "Channel", "Channel Switch" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.entry.name, juce::String (c.name));
        // An empty description in a case means that it is not compared, as for KX entries 8 and
        // 53. The table's own text may not be empty: the next test requires a description in every
        // KX entry.
        if (*c.description != 0)
            EXPECT_EQ (c.entry.description, juce::String (c.description)) << c.name;
    }

    EXPECT_EQ (tonewick[24].helpText, orbdial[24].helpText);
    EXPECT_EQ (kx.tooltipTranslations, "Tooltip Translations");
}

TEST (ComponentNameTables, RepeatedEntriesAreEqualOrDifferAsIntended)
{
    const KXComponentNames kx;

    auto same = [] (const ComponentNameEntry& a, const ComponentNameEntry& b)
    { return a.name == b.name && a.description == b.description && a.helpText == b.helpText; };

    // These pairs match in all three texts, whereas 44 and 48 share a name and must differ in
    // description or help text.
    EXPECT_TRUE (same (kx[20], kx[21]));
    EXPECT_TRUE (same (kx[49], kx[50]));
    EXPECT_TRUE (same (kx[51], kx[52]));
    EXPECT_EQ (kx[44].name, kx[48].name);
    EXPECT_FALSE (same (kx[44], kx[48]));

    for (int i = 0; i < KXComponentNames::numEntries; ++i)
        EXPECT_TRUE (kx[i].name.isNotEmpty() && kx[i].description.isNotEmpty() && kx[i].helpText.isNotEmpty()) << i;
}

TEST (ComponentNameTables, ApplyingAnEntrySetsNameDescriptionAndHelpText)
{
    juce::Component component;
    component.setTitle ("kept");
    KXComponentNames()[0].applyTo (component);

    EXPECT_EQ (component.getName(), "Close");
    EXPECT_EQ (component.getDescription(), "Close Window");
    EXPECT_EQ (component.getHelpText(), "Press to close the current window.");
    // applyTo leaves the title alone, so one set beforehand survives.
    EXPECT_EQ (component.getTitle(), "kept");
}
