/*
 * Fills a table of accessibility texts that is read by number, so a text's position is its
 * identity. The base constructor writes the full list, and the derived constructor then overwrites
 * two of the three texts in each cabinet entry. Index 38 lies past the end of this list: only the
 * derived operator[] answers it, from a separate member, so the lookup has to go through the
 * derived type.
 */
#include "Tonewick_core/names/OrbdialComponentNames.h"

namespace
{
// Shared by the three cabinet entries, and copied into the table when it is constructed, so this
// string must be initialised before the first table is built.
const juce::String matchedCabHelp { "This cabinet impulse response was matched to the amplifier by the producer." };
}

// The rows follow the order of the Entry enum, and nothing checks that they agree. Counting from
// 0, "Cab 1" is row 24, which is the value of cab1. A row inserted or removed in the middle shifts
// every later text onto the wrong widget, so change the enum and numEntries along with it. Too few
// rows still compile and leave empty entries at the end. Repeated texts such as the two "Pedal"
// rows are separate entries and both must stay.
OrbdialComponentNames::OrbdialComponentNames()
    : entries { {
          { "Close", "Close Window", "Press to close the current window." },
          { "Our web site", "Open our web site", "Opens our web site in your browser to see the latest releases." },
          { "Input / Output", "Open input output tab", "Press to open the input and output settings." },
          { "Settings", "Open settings tab", "Press to open the plugin settings." },
          { "Mute", "Mutes audio", "Mutes the audio while tuning the instrument" },
          { "Tuner Pitch", "Tuner Pitch value", "Set referefence pitch for the tuner." },
          { "Gate Threshold", "Gate Threshold value", "Set at which point the gate is activated. Left is more relaxed, right is more aggressive." },
          { "Gate Reset", "Reset gate to default", "Resets the gate threshold to factory setting." },
          { "Mono", "Mono mode", "Output audio as a mono signal." },
          { "Stereo", "Stereo mode", "Output audio as a stereo signal. Useful when input is two different DI signals in stereo." },
          { "High", "High Quality", "Use highest quality audio processing" },
          { "Normal (low CPU)", "Normal Quality", "Use normal quality for processing and lower the CPU use" },
          { "ogg", "Save as ogg", "Save recordings in ogg format" },
          { "wav", "Save as wav", "Save recordings in wav format" },
          { "Recording folder", "Pick recording folder", "Choose where to save recordings" },
          { "Gate On", "Enable gate", "Switches the input gate on" },
          { "Gate off", "Disable gate", "Switches the input gate off" },
          { "Mute", "Mute output", "Mutes output to prevent feedback loop if I/O is not set up properly." },
          { "Unused", "Unused entry", "This entry is not used by any control." },
          { "Input / Output", "Adjust input, output settings", "Adjust input and output settings, sampling rate, and buffer size" },
          { "Settings", "Adjust general settings", "Adjust general audio settings" },
          { "Gate Settings", "Adjust gate settings", "Set up input gate threshold" },
          { "See our products", "See the maker's other products", "Opens the maker's web site in your browser." },
          { "About", "About window", "Genereal plugin information" },
          { "Cab 1", "Use the first cab", matchedCabHelp },
          { "Cab 2", "Use the second cab", matchedCabHelp },
          { "Cab 3", "Use the third cab", matchedCabHelp },
          { "No Cab", "No cab ir", "Don't use cab ir" },
          { "Load Custom IR", "Load a custom cab ir", "Load custom ir file from disk" },
          { "Input Level", "Input Level setting", "Set the level of your input signal." },
          { "Output Level", "Output Level setting", "Set the level of your output signal." },
          { "Gain", "Set the amount of amp gain", "Settgs the amount of amp gain and distortion." },
          { "Power", "Toggle amp power switch", "Turns the amp on or off." },
          { "Menu", "Menu button", "Menu button with various options." },
          { "Pedal", "Pedal On/Off", "Switch the pedal on or off." },
          { "Pedal", "Pedal On/Off", "Switch the pedal on or off." },
          { "Tuner", "Open tuner window", "Opens a floating tuner window." },
          { "Cab Menu", "Open cab menu", "Open cab menu to pick from stock cab, no cab, or custom IR." },
      } }
{
}

// The base constructor has already run here, so the entries exist and assignment replaces their
// texts in this object only.
TonewickComponentNames::TonewickComponentNames()
{
    // Entry 24 changes from "Cab 1" / "Use the first cab" to these two texts, while its third text
    // remains matchedCabHelp.
    entries[cab1].name = "Matched Cab";
    entries[cab1].description = "Use the matched cab";
    entries[cab2].name = "Alt Cab";
    entries[cab2].description = "Use the alternative cab";
    entries[cab3].name = "Big Cab";
    entries[cab3].description = "Use the big cab";
}
