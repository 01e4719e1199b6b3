/*
 * Turns the editor's width and height into sizes and rectangles for the editor itself, its pop-ups
 * and its toolbar buttons. The functions keep no state, and some build on others: fittedCentred()
 * takes its width from widthToFitInside(), and the trainer pop-up is a share of the metronome
 * pop-up. Whole-pixel heights are truncated from the whole-pixel width, so the sizing functions
 * agree on what fits.
 */
#include "KX_core/editor/EditorPlacement.h"

#include <cmath>

namespace EditorPlacement
{
// Each limit lowers w, and the height is derived last: width 1000, ratio 0.5 and user area 500
// give maxH 450, so 900 x 450. A user-area height of zero turns the display limit off.
juce::Point<int> limitedSize (int width, float aspectRatio, int userAreaHeight, bool limitToParent, int parentHeight)
{
    const float r = aspectRatio;
    float w = (float) width;

    if (limitToParent && (float) parentHeight < r * w)
        w = (float) parentHeight / r;

    const float maxH = 0.9f * (float) userAreaHeight;

    if (userAreaHeight > 0 && w * r > maxH)
        w = maxH / r;

    // The height follows the whole-pixel width, so a limited editor never exceeds its limit.
    return { (int) w, (int) (r * (float) (int) w) };
}

// Starts slightly too wide and steps down: for 1000 x 300 at ratio 0.5 it tries 602 (height 301),
// then returns 601, whose 300.5 truncates to 300.
int widthToFitInside (int areaWidth, int areaHeight, float aspectRatio)
{
    // The height is truncated, so the widest fit may reach just past areaHeight / aspectRatio.
    auto w = juce::jmin (areaWidth, (int) std::ceil ((float) (areaHeight + 1) / aspectRatio));

    while (w > 0 && (int) (aspectRatio * (float) w) > areaHeight)
        --w;

    return juce::jmax (0, w);
}

juce::Rectangle<int> fittedCentred (juce::Rectangle<int> area, float aspectRatio)
{
    const auto width = widthToFitInside (area.getWidth(), area.getHeight(), aspectRatio);
    const auto height = (int) (aspectRatio * (float) width);
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height };
}

float quitButtonInset (float editorHeight, float overhang, float offset)
{
    return std::ceil (0.031f * editorHeight * overhang + offset) + 1.0f;
}

float popupWidth (float W, float fraction, float sideMargin, float maxWidth)
{
    // A negative sideMargin means no margin. With W 1000, fraction 0.6, margin 0.1 and maximum
    // 800, a is 900 and the result 800; at W 2000 it is 1200.
    const float a = sideMargin < 0.0f ? W : (1.0f - juce::jmin (1.0f, sideMargin)) * W;
    return a < maxWidth ? a : juce::jmax (fraction * W, maxWidth);
}

Rect centredWithInset (float W, float H, float w, float h, float inset)
{
    // The inset grows the box upwards and to the right, so the content inside stays centred.
    return { (W - w) / 2.0f, (H - h) / 2.0f - inset, w + inset, h + inset };
}

Rect burgerMenu (float W, float H, int numItems, float widthFactor, float rowFactor, float topFactor)
{
    const float mw = 0.9f * W < 180.0f ? 0.9f * W : juce::jmax (widthFactor * H, 180.0f);
    const float rows = (float) (numItems + 1);
    const float mh = rows * 0.17f * mw * rowFactor;
    // Nominal top plus nominal height minus the real height mh, so a menu widened to 180 grows
    // upwards.
    const float y = topFactor * H + rows * rowFactor * 0.17f * widthFactor * H - mh;
    const float x = W - 0.01f * H - mw;
    return { x, y, mw, mh };
}

float preferencesContentHeight (float w, const std::vector<int>& rowsPerSection)
{
    // Sections of 3 and 2 rows at w 500 give u 15, panelTop 35 and 25 + 126.5 + 99 = 250.5.
    const float u = 0.03f * w, panelTop = 0.04f * w + u;
    float height = 0.05f * w;

    for (int rows : rowsPerSection)
        height += (float) rows * (1.5f * u + 5.0f) + 0.6f * u + panelTop;

    return height;
}

RecordingButtons recordingButtons (float W, float H, float cy)
{
    const float s = 0.0342f * H, bw = 2.709f * s, yc = cy + 0.005f * H;
    const float l = 0.0336f * H, d = 0.443f * s;
    RecordingButtons b;
    b.start = { 0.69f * W - bw / 2.0f, yc - s / 2.0f, bw, s };
    b.stop = b.start;
    b.folder = { 0.762f * W - 1.307f * l / 2.0f, yc - l / 2.0f, 1.307f * l, l };
    // The dot's gap to the button's left edge equals its gap above and below, (s - d) / 2.
    b.indicator = { 0.69f * W - bw / 2.0f + (s - d) / 2.0f, yc - d / 2.0f, d, d };
    return b;
}

Rect recordingPopup (float W, float H)
{
    return { W / 2.0f - 0.34f * W, H / 2.0f - 0.275f * H, 0.68f * W, 0.55f * H };
}

Rect recordingSecondaryPopup (float W, float H)
{
    const float w = 0.85f * 0.68f * W, h = 0.85f * 0.55f * H;
    return { (W - w) / 2.0f, (H - h) / 2.0f, w, h };
}

Rect metronomeButton (float W, float H, float cy)
{
    const float h = 0.04763f * H, w = 0.93f * h;
    return { 0.809f * W - w / 2.0f, cy - h / 2.0f, w, h };
}

juce::Point<float> metronomePopupSize (float W)
{
    const float w = 0.935f * W;
    return { w, 0.272f * w };
}

Rect metronomeTrainerPopup (float W, float H)
{
    const auto size = metronomePopupSize (W);
    const float tw = 0.785f * size.x, th = 0.52f * size.y;
    return { W / 2.0f - tw / 2.0f, 0.457f * H - th / 2.0f, tw, th };
}

Rect tunerButton (float W, float H, float cy)
{
    const float d = 0.04328f * H;
    return { 0.854f * W - d / 2.0f, cy - d / 2.0f, d, d };
}

juce::Point<float> tunerPopupSize (float W)
{
    const float w = 0.957f * W;
    return { w, 0.317f * w };
}
} // namespace EditorPlacement
