#pragma once

#include <juce_core/juce_core.h>

/** The cabinet choice's plain rules: the folder list of a custom impulse response, stepping
    through it, the combo-box ids and the error message. No widgets, so tests read them directly. */
namespace CabinetChoice
{
/** Values of the processor's cabinet choice. */
enum : int { firstCab = 0, noCab = 1, customIr = 2, secondCab = 3, thirdCab = 4 };
/** Combo-box item ids: the panel, the custom row, "No Cab", then the folder's files from 4 on. */
enum : int { panelItem = 1, customRowItem = 2, noCabItem = 3, firstFileItem = 4 };

/** File names of the folder's "*.wav" files (not recursive), sorted ignoring case. */
juce::StringArray listWavFiles (const juce::File& folder);

/** Index of the next or previous name with wrap; current -1 (no file in use) gives the first
    file going forward and the last going back. */
int stepIndex (int current, int count, bool forward);

/** The combo item of a custom response: its file's item, or the custom row when the file is not
    in the list; -1 when the list is empty. */
int itemIdForFile (const juce::StringArray& names, const juce::String& fileName);

/** Combo item of a choice other than a custom response. */
int itemIdForChoice (int choice);

/** The message for the first raised error (unable > unreadable > too long), or empty. */
juce::String errorMessage (bool unableToLoad, bool unreadable, bool tooLong, const juce::String& fileName);
} // namespace CabinetChoice
