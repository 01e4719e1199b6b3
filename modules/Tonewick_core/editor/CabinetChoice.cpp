/*
 * Lists a folder's WAV files and maps file positions and cabinet choices to combo-box ids, as
 * stateless functions.
 */
#include "Tonewick_core/editor/CabinetChoice.h"

namespace CabinetChoice
{
juce::StringArray listWavFiles (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.wav", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    names.sortNatural();
    names.sort (true);
    return names;
}

int stepIndex (int current, int count, bool forward)
{
    if (count <= 0)
        return -1;

    if (current < 0 || current >= count)
        return forward ? 0 : count - 1;

    // Adding count before subtracting keeps the remainder from going negative: with 5 files, going
    // back from 0 gives (5 + 0 - 1) % 5 = 4.
    return forward ? (current + 1) % count : (count + current - 1) % count;
}

int itemIdForFile (const juce::StringArray& names, const juce::String& fileName)
{
    if (names.isEmpty())
        return -1;

    const int index = names.indexOf (fileName);
    // The third name has index 2 and so gets id 6; ids below 4 belong to the fixed rows.
    return index >= 0 ? index + firstFileItem : customRowItem;
}

int itemIdForChoice (int choice)
{
    return choice == noCab ? noCabItem : panelItem;
}

juce::String errorMessage (bool unableToLoad, bool unreadable, bool tooLong, const juce::String& fileName)
{
    if (unableToLoad)
        return "Unable to load external IR: " + fileName;
    if (unreadable)
        return "Couldn't read file";
    if (tooLong)
        return "File too long";
    return {};
}
} // namespace CabinetChoice
