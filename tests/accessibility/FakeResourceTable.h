/*
 * Provides a fixed in-memory table and the three access functions that the loaders under test take
 * as function pointers or name list. All of them read the same constant array, so names, sizes and
 * file names agree with each other.
 */
#pragma once

#include <cstring>

// A small stand-in for a compiled-in resource table, in the shape juce_add_binary_data makes.
namespace fake_resources
{
struct Resource
{
    const char* name;
    const char* originalFileName; // null: the table knows no file name for it
    const char* data;
    // Counts bytes without the literal's terminating null, as in "k1" with 2.
    int size;
};

inline const char accessibilityXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<ACCESSIBILITY_PROPERTIES>\n"
    "  <ENTRY Name=\"gain\" Title=\"Gain\" Description=\"Amplifier gain\" HelpText=\"Turn for more drive\" ExplicitFocusOrder=\"2\"/>\n"
    "  <COMMENT Name=\"power\" Title=\"ignored: not an entry\"/>\n"
    "  <ENTRY Name=\"nobody\" Title=\"No such component\"/>\n"
    "  <ENTRY Name=\"power\" Description=\"Switches the amplifier on\"/>\n"
    "</ACCESSIBILITY_PROPERTIES>\n";

// Two byte-order-mark bytes and two little-endian 16-bit characters make the 6 bytes given in the
// table.
inline const char utf16Text[] = "\xff\xfe" "h\0i\0";

inline const Resource table[] = {
    { "metadata_xml", "metadata.xml", "<SKIN/>", 7 },
    { "accessibility_properties_xml", "accessibility_properties.xml", accessibilityXml, (int) sizeof (accessibilityXml) - 1 },
    { "empty_txt", "empty.txt", "", 0 },
    { "no_original", nullptr, "data", 4 },
    { "knob01_png", "knob-01.png", "k1", 2 },
    { "knob02_png", "knob-02.png", "k2", 2 },
    { "utf16_txt", "utf16.txt", utf16Text, 6 },
    { "broken_xml", "broken.xml", "<ACCESSIBILITY_PROPERTIES><ENTRY", 32 },
    { "entry_root_xml", "entry_root.xml", "<ENTRY Name=\"gain\" Title=\"T\"/>", 30 },
};

inline constexpr int count = (int) (sizeof (table) / sizeof (table[0]));

inline const char* const* namedResourceList()
{
    // Static storage keeps the returned pointer valid after the call; each call refills the array
    // with the same values.
    static const char* names[count];
    for (int i = 0; i < count; ++i)
        names[i] = table[i].name;
    return names;
}

// An unknown name gives null and size 0, whereas empty_txt gives a non-null pointer with size 0.
// The name must not be null, since strcmp reads it.
inline const char* getNamedResource (const char* name, int& size)
{
    for (const auto& r : table)
        if (std::strcmp (r.name, name) == 0)
        {
            size = r.size;
            return r.data;
        }
    size = 0;
    return nullptr;
}

// Null has two meanings here: the name is unknown, or its row has no file name.
inline const char* getNamedResourceOriginalFilename (const char* name)
{
    for (const auto& r : table)
        if (std::strcmp (r.name, name) == 0)
            return r.originalFileName;
    return nullptr;
}
} // namespace fake_resources
