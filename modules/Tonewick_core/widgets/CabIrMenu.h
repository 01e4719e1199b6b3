/*
 * Draws the cabinet menu's buttons and the panel that stacks them in rows. The panel clamps the
 * cabinet count it is given, and the clamped count sets how many rows and separators there are,
 * how tall a row is and how the logo is scaled. Layout has to come before painting: resized()
 * gives each row its corner radius and bounds, the row builds its paths from them, and painting
 * uses those stored paths and the stored row spacing. The panel reads selectedCabIndex only while
 * painting, to pick the logo's opacity.
 */
#pragma once

#include "KX_core/image_assets/ResourceDrawable.h"
#include "KX_core/assets/RawData.h"
#include "KX_core/widgets/FloatPrecisionComponents.h"
#include "Tonewick_core/names/OrbdialComponentNames.h"
#include "Tonewick_core/theme/Colors.h"
#include "Tonewick_core/theme/Fonts.h"

/** One button of the cabinet menu: an icon and a name on a dark row, lit while hovered, pressed
    or chosen. */
template <typename ColourScheme = TonewickColors>
class CabIrMenuTextButton : public FloatPrecisionTextButton
{
public:
    enum : int { background = 4, pressed = 10, hover = 11, textEntry = 68, fontEntry = 2 };

    /* The three colours are read through the colours pointer, which must stay declared above them,
       because members are initialised in declaration order and not in the order written here.
       fractionOfWidth has an effect only when shouldUseWidthFraction is true. */
    CabIrMenuTextButton (const juce::String& buttonText, const juce::String& iconName, const juce::String& hoverIconName,
                         bool shouldNarrowHighlight, bool shouldUseWidthFraction, float fractionOfWidth)
        : useWidthFraction (shouldUseWidthFraction), narrowHighlight (shouldNarrowHighlight), widthFraction (fractionOfWidth),
          text (buttonText), icon (createDrawableFromResource (iconName)), hoverIcon (createDrawableFromResource (hoverIconName)),
          hoverColour ((*colours)[hover]), backgroundColour ((*colours)[background]), textColour ((*colours)[textEntry])
    {
        setButtonText (buttonText);
        setWantsKeyboardFocus (true);
    }

    void resized() override
    {
        const auto r = localFloatBounds;
        backgroundPath.clear();
        backgroundPath.addRoundedRectangle (r, cornerRadius);
        highlightPath.clear();
        /* Narrowing takes a tenth off the right end: a row 220 wide lights up over 198, while its
           background still spans the full width. */
        highlightPath.addRoundedRectangle (r.withWidth (narrowHighlight ? juce::jmax (r.getWidth() - 0.1f * r.getWidth(), 0.0f)
                                                                         : r.getWidth()),
                                           cornerRadius);
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto r = localFloatBounds;
        g.setColour (backgroundColour);
        g.fillPath (backgroundPath);

        /* Pressed wins over hovered. The toggle state is not tested here, so a chosen button that
           is neither keeps the plain background and stands out by its hover icon and white text. */
        if (down)
        {
            g.setColour ((*colours)[pressed].withAlpha (0.8f));
            g.fillPath (highlightPath);
        }
        else if (highlighted)
        {
            g.setColour (hoverColour.withAlpha (0.8f));
            g.fillPath (highlightPath);
        }

        /* A 220 by 49 button without a width fraction gets a margin of 18.7 and an icon 36.75
           wide, so its text starts at 74 (74.15 cut to an int) and is 145 wide. With a fraction of
           0.48, a button 460 wide keeps icon and text within its left 220.8, while the background
           still fills all of it. */
        const float contentWidth = useWidthFraction ? r.getWidth() * widthFraction : r.getWidth();
        const float leftMargin = 0.085f * contentWidth;
        const float iconWidth = 0.75f * r.getHeight(), iconHeight = iconWidth * 0.9318181818f;
        const bool lit = highlighted || down || getToggleState();

        /* A null drawable leaves its space empty; the text does not move, since its position comes
           from the computed icon width. */
        if (auto* drawable = lit ? hoverIcon.get() : icon.get())
            drawable->drawWithin (g, { r.getX() + leftMargin, r.getY() + (r.getHeight() - iconHeight) / 2.0f, iconWidth, iconHeight },
                                  juce::RectanglePlacement::stretchToFit, 1.0f);

        g.setFont ((*fonts)[fontEntry].withHeight (0.45f * r.getHeight()));
        g.setColour (getToggleState() ? juce::Colours::white : textColour.withAlpha (0.5f));
        g.drawText (text,
                    juce::Rectangle<int> ((int) (r.getX() + iconWidth + 2.0f * leftMargin), (int) r.getY(),
                                          (int) (contentWidth - 2.0f * leftMargin - iconWidth), (int) r.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    bool useWidthFraction, narrowHighlight;
    float widthFraction;
    float cornerRadius = 1.0f;
    juce::String text;
    juce::SharedResourcePointer<ColourScheme> colours;
    juce::SharedResourcePointer<Fonts> fonts;
    std::unique_ptr<juce::Drawable> icon, hoverIcon;
    juce::Colour hoverColour, backgroundColour, textColour;
    juce::Path backgroundPath, highlightPath;
};

/** The cabinet panel at the top of the cabinet menu: one row per built-in cabinet and "Load IR...",
    in a column on the left, with the technology logo beside them (dimmed while no cabinet plays).
    The "No cab" button is built here but shown by the editor as a menu item of its own. */
template <typename ColourScheme = TonewickColors, typename Names = TonewickComponentNames>
class CabIRDropDownMenu : public FloatPrecisionComponent
{
public:
    using Button = CabIrMenuTextButton<ColourScheme>;
    /* Cabinet i takes name entry 24 + i, so three cabinets use 24 to 26 and stop just short of the
       no-cabinet entry. */
    enum : int { panelColour = 4, separatorColour = 71, radioGroup = 666, firstCabNameEntry = 24, noCabEntry = 27, loadIrEntry = 28 };
    /** selectedCabIndex values. */
    enum : int { firstCab = 0, noCab = 1, customFile = 2, secondCab = 3, thirdCab = 4 };

    /* Clamping the count to 1..3 keeps it inside the icon table below and the scale table in
       paintOverChildren(). A count of 0 still gives one cabinet row. */
    explicit CabIRDropDownMenu (int cabinets)
        : noCabButton ("No cab", "CAB_off_menu_svg", "CAB_off_menu_hover_svg", false, true, 0.48f),
          loadIrButton ("Load IR...", "CAB_IR_menu_svg", "CAB_IR_menu_hover_svg", true, false, 0.3f),
          hasSecondCab (cabinets > 1), hasThirdCab (cabinets == 3), numberOfCabs (juce::jlimit (1, 3, cabinets))
    {
        juce::Logger::writeToLog ("CabIRDropDownMenu constructor");
        static const char* const icons[3][2] = { { "CAB_1_menu_svg", "CAB_1_hover_menu_svg" },
                                                 { "CAB_2_menu_svg", "CAB_2_hover_menu_svg" },
                                                 { "CAB_3_menu_svg", "CAB_3_hover_menu_svg" } };

        for (int i = 0; i < numberOfCabs; ++i)
            cabButtons.add (new Button ((*names)[firstCabNameEntry + i].name, icons[i][0], icons[i][1], true, false, 0.3f));

        setAccessibilityTexts();

        for (auto* button : cabButtons)
            addAndMakeVisible (button);

        addAndMakeVisible (loadIrButton);

        /* The "No cab" button joins the radio group with the rows but is not added as a child, so
           its parent and bounds are left to whoever shows it. */
        for (auto* button : allButtons())
            button->setRadioGroupId (radioGroup);

        const RawData logoData ("Vorlex_technology_logo_svg");

        /* The logo is optional: absent data, text that does not parse as XML or a root tag other
           than svg leaves it null, and painting then ends after the separators. */
        if (logoData.data != nullptr)
            if (auto xml = juce::parseXML (juce::String::fromUTF8 (logoData.data, logoData.size)); xml != nullptr && xml->hasTagName ("svg"))
                logo = juce::Drawable::createFromSVG (*xml);
    }

    void setAccessibilityTexts()
    {
        for (int i = 0; i < cabButtons.size(); ++i)
            (*names)[firstCabNameEntry + i].applyTo (*cabButtons[i]);

        (*names)[noCabEntry].applyTo (noCabButton);
        (*names)[loadIrEntry].applyTo (loadIrButton);
    }

    /** Rows of the panel and their height, for a panel height. */
    int numberOfRows() const { return numberOfCabs + 1; }
    /* With three cabinets and a height of 200 there are four rows of 200 / 4 * 0.98 = 49; the 2%
       held back makes room for the gaps between them. */
    float rowHeight() const { return localFloatBounds.getHeight() / (float) numberOfRows() * (numberOfCabs >= 3 ? 0.98f : 1.0f); }
    float columnWidth() const { return 0.47826087f * localFloatBounds.getWidth(); }

    void resized() override
    {
        const auto r = localFloatBounds;
        /* Kept in a member because paintOverChildren() draws its separators into the gaps laid out
           here. */
        rowSpacing = 0.007f * r.getHeight();
        int row = 0;

        for (auto* button : rowButtons())
        {
            /* The radius must be set before the bounds: the button's resized() builds it into the
               paths, so a later change would not show until the next resize. */
            button->cornerRadius = cornerRadius;
            button->setBoundsFloat (r.getX() + margin, r.getY() + margin + (float) row * rowHeight() + (float) row * rowSpacing,
                                    columnWidth(), rowHeight());
            ++row;
        }

        /* Its bounds are not set here because it is not a row; the new radius reaches its paths at
           its own next resized(). */
        noCabButton.cornerRadius = cornerRadius;
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour ((*colours)[panelColour]);
        g.fillRoundedRectangle (localFloatBounds, cornerRadius);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        const auto r = localFloatBounds;

        if (r.getWidth() < 1.0f || r.getHeight() < 1.0f)
            return;

        const float rowH = rowHeight(), cw = columnWidth();
        g.setColour ((*colours)[separatorColour]);

        /* Separator i fills the gap under row i, one fewer than the rows. At a height of 200 with
           three cabinets, row 0 ends at 1 + 49 = 50 and row 1 starts at 51.4, which leaves exactly
           the 1.4 of rowSpacing for the line. */
        for (int i = 0; i < numberOfCabs; ++i)
            g.fillRoundedRectangle (r.getX() + 0.1f * cw, r.getY() + margin + (float) (i + 1) * rowH + (float) i * rowSpacing,
                                    0.8f * cw, rowSpacing, cornerRadius);

        if (logo == nullptr)
            return;

        /* One line of factors per cabinet count. yFactor scales the logo's width as well as its
           vertical offset. For three cabinets in a panel of 460 by 200, the column is 220 and a is
           73.5, so the logo is (460 - 220 - 73.5) * 0.9 = 149.85 wide, about 55.5 high, and is
           shifted 253 right and 73.5 down. */
        const float scales[3][3] = { { 1.0f, 1.2f, 0.8f }, { 1.2f, 1.1f, 1.0f }, { 1.5f, 1.15f, 1.0f } };
        const auto& [rowFactor, xFactor, yFactor] = scales[numberOfCabs - 1];
        const float a = rowH * rowFactor;
        const float targetWidth = (r.getWidth() - cw - a) * 0.9f * yFactor, targetHeight = 0.37055838f * targetWidth;
        const auto bounds = logo->getDrawableBounds();

        /* The scale below divides by both sides of these bounds, so an empty drawing has to stop
           here. */
        if (bounds.isEmpty())
            return;

        const auto transform = juce::AffineTransform::scale (targetWidth / bounds.getWidth(), targetHeight / bounds.getHeight())
                                   .translated (xFactor * cw + r.getX() - bounds.getX(), a * yFactor + r.getY() - bounds.getY());
        logo->draw (g, selectedCabIndex == noCab ? 0.1f : 1.0f, transform);
    }

    /* The position in this array is the row number used by resized(), with "Load IR..." last. The
       pointers do not own the buttons; the panel does. */
    juce::Array<Button*> rowButtons()
    {
        juce::Array<Button*> buttons;
        for (auto* b : cabButtons)
            buttons.add (b);
        buttons.add (&loadIrButton);
        return buttons;
    }

    juce::Array<Button*> allButtons()
    {
        auto buttons = rowButtons();
        buttons.add (&noCabButton);
        return buttons;
    }

    float rowSpacing = 0.0f;
    juce::OwnedArray<Button> cabButtons;
    Button noCabButton;
    Button loadIrButton;
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<ColourScheme> colours;
    /* Not a row number: the second and third cabinets are 3 and 4, because 1 and 2 stand for no
       cabinet and the user's file. Writing it does not repaint, so the logo's dimming changes at
       the next paint. */
    int selectedCabIndex = firstCab;
    juce::SharedResourcePointer<Names> names;
    std::unique_ptr<juce::Drawable> logo;
    float margin = 1.0f;
    float cornerRadius = 1.0f;
    bool hasSecondCab, hasThirdCab;
    int numberOfCabs;
};
