#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The editor's size and placement rules as plain arithmetic on the editor's width W and height H,
    so that they can be checked without a window. Rectangles are float (x, y, width, height). */
namespace EditorPlacement
{
using Rect = juce::Rectangle<float>;

/** The size rule: width w (with the parent's height limit in Ableton Live) kept so that the
    height stays within 0.9 of the display's user-area height; both truncated. */
juce::Point<int> limitedSize (int width, float aspectRatio, int userAreaHeight, bool limitToParent, int parentHeight);

/** The widest editor of the aspect ratio (height over width) whose whole-pixel height, as the
    size rule makes it, fits an area of areaWidth x areaHeight. */
int widthToFitInside (int areaWidth, int areaHeight, float aspectRatio);

/** The largest editor of the aspect ratio (height over width) that fits the area, centred in it:
    an area of another shape shows the editor between two bands (left and right, or above and
    below). */
juce::Rectangle<int> fittedCentred (juce::Rectangle<int> area, float aspectRatio);

/** Room that an overhanging quit button needs above and to the right of a pop-up. */
float quitButtonInset (float editorHeight, float overhang, float offset);

/** Width of a base pop-up with its own fraction f: 0.9 W for a narrow editor, the maximum width
    for a medium one, f W for a wide one. */
float popupWidth (float W, float fraction, float sideMargin, float maxWidth);

/** A pop-up of content size w x h centred in the editor, with room for its quit button. */
Rect centredWithInset (float W, float H, float w, float h, float inset);

/** The burger menu for n items; keeps its bottom where a menu of the nominal width would have it. */
Rect burgerMenu (float W, float H, int numItems, float widthFactor, float rowFactor, float topFactor);

/** Content height of the preferences window for a width and the rows of each section. */
float preferencesContentHeight (float w, const std::vector<int>& rowsPerSection);

// Practice tools; cy is the toolbar row's vertical centre.
struct RecordingButtons
{
    Rect start, stop, folder, indicator;
};
RecordingButtons recordingButtons (float W, float H, float cy);
Rect recordingPopup (float W, float H);
Rect recordingSecondaryPopup (float W, float H);
Rect metronomeButton (float W, float H, float cy);
/** Content size of the metronome pop-up (before its inset) and the trainer pop-up's bounds. */
juce::Point<float> metronomePopupSize (float W);
Rect metronomeTrainerPopup (float W, float H);
Rect tunerButton (float W, float H, float cy);
juce::Point<float> tunerPopupSize (float W);
} // namespace EditorPlacement
