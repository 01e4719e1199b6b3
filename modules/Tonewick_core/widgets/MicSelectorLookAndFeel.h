/*
 * Places, measures and paints the drop-down menu of a combo box that is itself invisible. When the
 * box opens, it asks for a parent component and then for options. Building the options runs the
 * placement arithmetic and stores the resulting scale in menuScale, which the item measuring and
 * drawing methods read, so the options must be built before items are measured. A chosen id
 * travels back to the box through a weak reference. If no parent is found, the box falls back to
 * JUCE's own popup, whose options are derived from the same placement.
 */
#pragma once

#include "KX_core/image_assets/ResourceDrawable.h"
#include "KX_core/menus/InEditorMenuOptionsProvider.h"
#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/theme/Fonts.h"
#include "Tonewick_core/widgets/MicSelectorComboBox.h"
#include "Tonewick_core/widgets/SmartResize.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Frames a menu panel: a grey rim and rounded corners around the panel's picture. */
template <typename ColourScheme = TonewickColors>
class RoundedCornersImageEffectFilter : public juce::ImageEffectFilter
{
public:
    enum : int { frameColour = 9, fillColour = 4 };

    /** Corner radius for a panel picture of width × height. */
    static float cornerRadius (float width, float height)
    {
        // Panels less than twice as wide as high get a fixed 7.5. Wider ones grow with the square
        // root of their area relative to 200 × 40: 800 × 100 gives 1.5 × √10, about 4.7. The
        // height test also prevents a division by zero.
        const float radius = (height > 0.0f && width / height < 2.0f) ? 7.5f
                                                                       : 1.5f * std::sqrt ((width / 200.0f) * (height / 40.0f));
        // The floor of 4 decides for small wide panels: 200 × 40 computes 1.5 and returns 4.
        return juce::jmax (radius, 4.0f);
    }

    // Paints back to front: the full rounded rectangle in the rim colour, a smaller one over it,
    // then the picture clipped to the smaller shape. What stays visible of the first is the rim.
    // The scale argument is ignored, so the rim and radius are measured in the image's own pixels.
    void applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha) override
    {
        const float w = (float) image.getWidth(), h = (float) image.getHeight();
        const float radius = cornerRadius (w, h);
        // Inset by 2 on each side; the clamp keeps an image narrower or lower than 4 from
        // producing a negative size.
        const juce::Rectangle<float> inner (2.0f, 2.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h - 4.0f, 0.0f));

        g.setColour ((*colours)[frameColour]);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, radius);
        g.setColour ((*colours)[fillColour]);
        g.fillRoundedRectangle (inner, radius);

        // Restores the caller's clip region and opacity when the method returns.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (inner, radius);
        g.reduceClipRegion (clip);
        g.setOpacity (alpha);
        g.drawImageAt (image, 0, 0);
    }

    juce::SharedResourcePointer<ColourScheme> colours;
};

/** Draws the cabinet and impulse-response drop-down: the invisible "IRs" combo box and its menu,
    which it opens inside the editor, anchored to the control strip, sized with the editor and
    left open while the user tries one file after another. */
template <typename Scheme = TonewickColors>
class MicSelectorLookAndFeel : public juce::LookAndFeel_V4,
                               public InEditorMenuOptionsProvider
{
public:
    // Indices into the colour scheme's table.
    enum : int { menuBackground = 4, sectionHeader = 8, highlight = 11, itemText = 68, labelText = 74 };
    enum : int { boldFont = 0, regularFont = 2 };

    MicSelectorLookAndFeel()
    {
        setColour (juce::Label::textColourId, (*colours)[labelText]);
        setColour (juce::ComboBox::textColourId, (*colours)[labelText]);
        // JUCE consults this colour when deciding whether a menu window is opaque. Transparent
        // lets the area outside the rounded corners show through; the visible background is filled
        // by drawPopupMenuBackground.
        setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
        folderIcon = createDrawableFromResource ("folder_svg");
        folderHoverIcon = createDrawableFromResource ("folder_hover_svg");
    }

    //==============================================================================
    // Text rules

    /** The text an item shows: without a final "*" (the mark of the file that plays). */
    static juce::String shownItemText (const juce::String& text)
    {
        // Only one mark is removed, so "A**" is shown as "A*".
        return text.endsWithChar ('*') && text.lastIndexOfChar ('*') == text.length() - 1 ? text.dropLastCharacters (1) : text;
    }

    /** The text an item is measured by: a long name as its first and last 14 characters. */
    static juce::String measuredItemText (const juce::String& text)
    {
        // Caps the measured text at 31 characters (14 + 3 + 14), so one very long file name cannot
        // stretch the menu. Texts of up to 30 characters are measured whole.
        return text.length() > 30 ? text.substring (0, 14) + "..." + text.substring (text.length() - 14) : text;
    }

    /** Shortens text in place by taking characters out of its middle until it fits maxWidth. */
    static void insertCentralEllipsisIfNeeded (juce::String& text, const juce::Font& font, float maxWidth)
    {
        if (font.getStringWidthFloat (text) <= maxWidth)
            return;

        // Each pass takes one more character from both sides of the middle. "ABCDEFGHIJ" becomes
        // "ABCD...GHIJ", then "ABC...HIJ", and so on, keeping the start and the end of the name
        // readable.
        const int length = text.length(), middle = length / 2;

        for (int n = 1;; ++n)
        {
            const int left = middle - n, right = middle + n;

            // Reached with an odd length, where one character is still left on the right after the
            // left side is used up. Together with the test below it guarantees that the loop ends;
            // the bare "..." is then accepted even if it is wider than maxWidth.
            if (left < 0)
            {
                text = "...";
                return;
            }

            const auto candidate = text.substring (0, left) + "..." + text.substring (right);

            if (font.getStringWidthFloat (candidate) <= maxWidth || (left == 0 && right >= length))
            {
                text = candidate;
                return;
            }
        }
    }

    /** Size of the folder item's chevron and icon for a menu scale. */
    static float subMenuSizeFactor (float scale)
    {
        if (scale <= 1.0f)
            return 1.0f;
        if (scale > 1.45f)
            return 0.67f;
        // Falls linearly from 1 at scale 1 to 0.67 at scale 1.45, so there is no jump at either
        // limit; 1.225 gives 0.835.
        return 1.0f - 0.33f * (scale - 1.0f) / 0.45f;
    }

    //==============================================================================
    // Menu

    void drawPopupMenuBackground (juce::Graphics& g, int, int) override
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.fillAll ((*colours)[menuBackground]);
    }

    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String&) override
    {
        g.setColour ((*colours)[sectionHeader]);
        g.fillRect (area);
    }

    juce::Font getPopupMenuFont() override { return (*fonts)[regularFont].withHeight (12.0f); }

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight, int& width, int& height) override
    {
        if (isSeparator)
        {
            width = 50;
            height = standardHeight > 0 ? standardHeight / 10 : 10;
            return;
        }

        auto font = getPopupMenuFont().withHeight (menuFontHeight);

        // Keeps the text at or below the row height divided by 1.3: a standard height of 10 limits
        // the font to about 7.7, while 20 leaves 12 unchanged.
        if (standardHeight > 0 && font.getHeight() > (float) standardHeight / 1.3f)
            font.setHeight ((float) standardHeight / 1.3f);

        // The menu scale enters the row height here. A standard height of 20 at scale 1.2 gives
        // 24; without a standard height, a 12-point font gives 15.6 times the scale.
        height = juce::roundToInt ((standardHeight > 0 ? (float) standardHeight : font.getHeight() * 1.3f) * menuScale);
        width = (int) ((float) font.getStringWidth (measuredItemText (text)) * 1.5f + 2.0f * (float) height);

        // An item with this text becomes a thin line a tenth of the font height, but keeps the
        // width computed from its text.
        if (text.equalsIgnoreCase ("SEPARATOR"))
            height = (int) (font.getHeight() * 0.1f);
    }

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String&, const juce::Drawable*,
                            const juce::Colour*) override
    {
        const float w = (float) area.getWidth(), h = (float) area.getHeight();
        const bool customMode = isCustomIrModeOn && isCustomIrModeOn();

        // A ticked file gets no highlight box, as its bold white text already marks it; a folder
        // gets one whether ticked or not.
        if (isHighlighted && (! isTicked || hasSubMenu))
        {
            const juce::Rectangle<float> box (2.0f, 0.0f, w - 4.0f, h);
            // An opaque base goes under the translucent highlight, so the resulting colour does
            // not depend on what was painted there before.
            g.setColour ((*colours)[menuBackground]);
            g.fillRoundedRectangle (box, 0.05f * h);
            g.setColour ((*colours)[highlight].withAlpha (0.8f));
            g.fillRoundedRectangle (box, 0.05f * h);
        }

        const float fontHeight = 0.58f * h;
        auto font = (*fonts)[isTicked ? boldFont : regularFont].withHeight (fontHeight);
        g.setColour (isTicked || customMode ? juce::Colours::white : (*colours)[itemText].withAlpha (0.5f));
        g.setFont (font);

        if (! hasSubMenu)
        {
            // The text is shortened to the same w - h that it is drawn in, leaving half a row
            // height free on each side: a 200 × 20 row has 180 for text.
            auto shown = shownItemText (text);
            insertCentralEllipsisIfNeeded (shown, font, w - h);
            g.drawText (shown, juce::Rectangle<float> (0.5f * h, 0.0f, w - h, h), juce::Justification::centredLeft, true);
            return;
        }

        // A folder of impulse responses: a chevron pointing to where the files open, the folder
        // icon and the folder's name, centred between the margins.
        const float k = subMenuSizeFactor (menuScale);
        // The row height already contains menuScale, so the factor k offsets most of the second
        // multiplication between scales 1 and 1.45: at 1.45 the product is about 0.97. With h = 20
        // at scale 1, size is 8 and a is 5.6, putting the tip at x = 12.3 and the open ends at
        // 17.9.
        const float size = 0.4f * h * menuScale * k, a = 0.7f * size, top = (h - size) / 2.0f;
        const juce::Colour dimmed (180, 180, 180);
        // White when exactly one of highlight and custom mode holds, dimmed when both or neither
        // do. The icon choice below uses the same condition, so chevron, text and icon change
        // together.
        g.setColour (customMode == isHighlighted ? dimmed : juce::Colours::white);

        juce::Path chevron;
        chevron.startNewSubPath (3.2f * a, top);
        chevron.lineTo (2.2f * a, top + size / 2.0f);
        chevron.lineTo (3.2f * a, top + size);
        g.strokePath (chevron, juce::PathStrokeType (0.08f * h, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Clears the chevron on the left and is applied equally on the right, so the name stays
        // centred in the whole row.
        const float margin = juce::jmax (0.33f * h + 3.2f * a, 0.5f * h);
        const float innerWidth = juce::jmax (w - 2.0f * margin, 0.0f);

        // Without both icons the folder is still usable: only its name is drawn.
        if (folderIcon == nullptr || folderHoverIcon == nullptr)
        {
            g.drawText (text, juce::Rectangle<float> (margin, 0.0f, innerWidth, h), juce::Justification::centred, true);
            return;
        }

        auto* icon = (isHighlighted != customMode) ? folderHoverIcon.get() : folderIcon.get();
        const float iconSize = 0.45f * h, gap = 0.15f * h;
        const float room = juce::jmax (innerWidth - iconSize - gap, 0.0f);
        const float textWidth = font.getStringWidthFloat (text);
        // Centres icon, gap and text as one group. With w = 200, h = 20, scale 1 and a text width
        // of 60, the group is 9 + 3 + 60 = 72 wide and starts at x = 64. A name wider than the
        // room makes the group fill the inner width, so x equals margin and drawText shortens the
        // end.
        const float x = margin + (innerWidth - (iconSize + gap + juce::jmin (room, textWidth))) / 2.0f;
        icon->drawWithin (g, { x, (h - iconSize) / 2.0f, iconSize, iconSize }, juce::RectanglePlacement::centred, 1.0f);
        g.drawText (text, juce::Rectangle<float> (x + iconSize + gap, 0.0f, room, h), juce::Justification::centredLeft, true);
    }

    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override
    {
        // With no explicit parent, the menu is placed inside the plug-in editor that holds the
        // target. A target outside any editor yields null, which makes JUCE open a separate
        // window.
        if (options.getParentComponent() == nullptr)
            if (auto* target = options.getTargetComponent())
                return target->findParentComponentOfClass<juce::AudioProcessorEditor>();

        return juce::LookAndFeel_V4::getParentComponentForMenuOptions (options);
    }

    //==============================================================================
    // Combo box (invisible: it lies over the cabinet button)

    void drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox&) override
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    }

    juce::Font getComboBoxFont (juce::ComboBox& box) override
    {
        return (*fonts)[regularFont].withHeight (0.6f * (float) box.getHeight());
    }

    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
    {
        const int w = box.getWidth(), h = box.getHeight();
        // Leaves one box height free at each side: a 200 × 30 box gives a label at x = 30, 140
        // wide.
        label.setBounds (h, 0, (int) ((float) w - 2.0f * (float) h), h);
        label.setFont (getComboBoxFont (box));
        // Hides the text but keeps the label and its bounds, since getInEditorMenuOptions derives
        // the row height from the label's height.
        label.setAlpha (0.0f);
    }

    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        g.fillAll (label.findColour (juce::Label::backgroundColourId));
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId));
        g.setFont (font);
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The prefix is added only while drawing; the label's own text stays unchanged. As many
        // lines are allowed as fit the area, at least one.
        g.drawFittedText (labelPrefix + label.getText(), area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
        g.setColour (label.findColour (juce::Label::outlineColourId));
        g.drawRect (label.getLocalBounds());
    }

    //==============================================================================
    // Where and how the menu opens

    struct MenuPlacement
    {
        // Rectangle the menu opens from, in the coordinate space of the areas passed to placeMenu.
        juce::Rectangle<int> targetArea;
        bool upwards = false;
        float width = 0.0f;
        float scale = 1.0f;
    };

    /** The menu's width, scale and target area for the editor's reported size (We × He), the
        editor's and the box's areas (in one coordinate space) and the editor's anchor settings. */
    static MenuPlacement placeMenu (int We, int He, juce::Rectangle<int> editor, juce::Rectangle<int> box, bool hasPosition,
                                    bool downwards, float yFraction)
    {
        MenuPlacement placement;
        const SmartResize resize { 0.1f, (float) We, (float) He };
        // The 0.37 share, the 300 and the 0.1 match PresetButtonComponentWrapper::idealSize;
        // change them together, or the wrapped items and the menu's scale will no longer agree.
        const float wanted = 0.37f * (float) We;
        placement.width = resize.calculateAdjustedWidth (wanted, 300.0f);
        // Ratio of adjusted to wanted width: 407 for a wanted 370 gives 1.1. A reported width of 0
        // gives 1.
        placement.scale = wanted > 0.0f ? placement.width / wanted : 1.0f;

        // Converts lengths from the reported size to the editor's actual one: a reported height of
        // 500 in an editor 750 high gives 1.5.
        const float f = He > 0 ? (float) editor.getHeight() / (float) He : 1.0f;
        const int Eh = editor.getHeight();
        const int besideX = (int) resize.calculateRelativeXPosition ((float) (box.getX() - (int) (0.47f * (float) Eh)), wanted,
                                                                     placement.width);
        int x, y;

        if (hasPosition && downwards)
        {
            // Puts the left edge where a menu of the converted width ends flush with the box's
            // right edge. The target's bottom edge lies on the anchor line: with an editor at y =
            // 0, 600 high, a fraction of 0.8 and a box height of 30, y is 450 and the bottom 480.
            x = box.getRight() - (int) (placement.width * f);
            y = editor.getY() + (int) (yFraction * (float) Eh) - box.getHeight();
        }
        else if (hasPosition)
        {
            // Opening upwards, the target's top edge lies on the anchor line instead, at 480 for
            // the same numbers.
            x = besideX;
            y = editor.getY() + (int) (yFraction * (float) Eh);
            placement.upwards = true;
        }
        else
        {
            // With no anchor set, the position follows the box itself, and the downwards setting
            // has no effect.
            x = besideX;
            y = (int) resize.calculateRelativeYPosition ((float) (box.getY() - (int) (0.02f * (float) Eh)), (float) box.getHeight(),
                                                         (float) box.getHeight());
        }

        placement.targetArea = { x, y, box.getWidth(), box.getHeight() };
        return placement;
    }

    juce::Component* getInEditorMenuParent (juce::ComboBox& box) override
    {
        if (auto* editor = box.findParentComponentOfClass<juce::AudioProcessorEditor>())
            return editor;

        // Outside a plug-in editor the top-level component serves as parent. A box that is its own
        // top level has none, and null sends VellumMicSelectorCombobox::showPopup to JUCE's popup.
        return box.getTopLevelComponent() != &box ? box.getTopLevelComponent() : nullptr;
    }

    InEditorPopupMenu::Options getInEditorMenuOptions (juce::ComboBox& box, juce::Label& label) override
    {
        auto* editor = getInEditorMenuParent (box);
        const auto editorArea = editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>();
        // Brings the box into the parent's coordinates, because placeMenu mixes both rectangles in
        // its arithmetic.
        const auto boxArea = editor != nullptr ? editor->getLocalArea (&box, box.getLocalBounds()) : box.getBounds();
        const auto placement = placeMenu (getEditorWidth ? getEditorWidth() : 0, getEditorHeight ? getEditorHeight() : 0,
                                          editorArea, boxArea, hasMenuPosition, menuOpensDownwards, menuYFraction);
        // Has a lasting effect beyond the returned options: rows are measured and folder items
        // drawn with this value until the next call.
        menuScale = placement.scale;

        InEditorPopupMenu::Options options;
        options.targetArea = placement.targetArea;
        options.opensUpwards = placement.upwards;
        // Truncated, before menuScale is applied: a label 30 high gives 25.
        options.standardItemHeight = (int) (0.86f * (float) label.getHeight());
        options.minimumWidth = box.getWidth();
        options.autoHide = false;
        options.imageEffect = &sharedEffectFilter();
        // The menu draws through this object, so it must stay alive as long as the menu does.
        options.lookAndFeel = this;

        // The box may be destroyed before an item is chosen; the weak reference then reads null
        // and the choice is dropped. The same happens if the box is of another type, as the cast
        // gives null.
        juce::WeakReference<VellumMicSelectorCombobox<Scheme>> weakBox (dynamic_cast<VellumMicSelectorCombobox<Scheme>*> (&box));
        options.onItemChosen = [weakBox] (int id)
        {
            if (auto* target = weakBox.get())
                target->setSelectedId (id, juce::sendNotification);
        };
        return options;
    }

    /** JUCE's menu options for the same placement, for code that opens a juce::PopupMenu. */
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override
    {
        const auto inEditor = getInEditorMenuOptions (box, label);
        auto* editor = getInEditorMenuParent (box);
        // JUCE expects screen coordinates here, while the in-editor placement is relative to the
        // parent.
        const auto screenArea = editor != nullptr ? editor->localAreaToGlobal (inEditor.targetArea) : inEditor.targetArea;

        // The target area has to be set after the target component, because withTargetComponent
        // overwrites the area with the component's own screen bounds.
        return juce::PopupMenu::Options()
            .withInitiallySelectedItem (box.getSelectedId())
            .withTargetComponent (&box)
            .withStandardItemHeight (inEditor.standardItemHeight)
            .withMinimumWidth (inEditor.minimumWidth)
            .withMaximumNumColumns (3)
            .withPreferredPopupDirection (inEditor.opensUpwards ? juce::PopupMenu::Options::PopupDirection::upwards
                                                                : juce::PopupMenu::Options::PopupDirection::downwards)
            .withTargetScreenArea (screenArea);
    }

    /** The one frame filter of every menu of this kind; it lives as long as the program. */
    static RoundedCornersImageEffectFilter<Scheme>& sharedEffectFilter()
    {
        // Created on first use, one for each Scheme. Its shared pointer also keeps that colour
        // table alive until the program ends.
        static RoundedCornersImageEffectFilter<Scheme> filter;
        return filter;
    }

    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<Scheme> colours;
    std::unique_ptr<juce::Drawable> folderIcon, folderHoverIcon;
    // Both size getters return 0 until the owner replaces them; placeMenu then uses a scale and a
    // conversion factor of 1.
    std::function<int()> getEditorHeight = [] { return 0; };
    std::function<int()> getEditorWidth = [] { return 0; };
    std::function<bool()> isCustomIrModeOn = [] { return false; };
    // Anchor line as a share of the editor's height, read only when hasMenuPosition is set.
    float menuYFraction = 0.0f;
    bool hasMenuPosition = false;
    bool menuOpensDownwards = true;
    float menuFontHeight = 12.0f;
    // Written by getInEditorMenuOptions. Boxes sharing this look-and-feel share the value, so it
    // belongs to the one whose options were built last.
    float menuScale = 1.0f;
    juce::String labelPrefix;
};
