/*
 * Builds the sound table by composing resource names and storing the pointer and size the lookup
 * returns, without copying bytes.
 */
#include "MetronomeSoundTable.h"

#include <string>

MetronomeSoundTable makeMetronomeSoundTable (NamedResourceLookup lookup)
{
    MetronomeSoundTable table;
    if (lookup == nullptr)
        return table;

    auto find = [lookup] (const std::string& name) -> MetronomeSoundData
    {
        int size = 0;
        const char* data = lookup (name.c_str(), size);
        // Either failure gives null data with size 0, never a half-filled entry.
        if (data == nullptr || size <= 0)
            return {};
        return { data, (std::size_t) size };
    };

    for (std::size_t pair = 0; pair < table.size(); ++pair)
    {
        // Index 0 gives "Metronome1", index 2 "Metronome3".
        const auto prefix = "Metronome" + std::to_string (pair + 1);
        table[pair].click = find (prefix + "_click_wav");
        table[pair].accent = find (prefix + "_accent_wav");
    }

    return table;
}
