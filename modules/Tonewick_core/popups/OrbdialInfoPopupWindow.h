#pragma once

#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/widgets/OpalineLabel.h"
#include "Tonewick_core/theme/Fonts.h"

/** A message box: a centred message and an "OK" button, no logo and no quit button. The family
    editor shows it for impulse-response files it cannot use. */
class OrbdialInfoPopupWindow : public KXPopupWindow
{
public:
    explicit OrbdialInfoPopupWindow (juce::StringRef message);

    void placeComponents() override;

    /** The message and, in smaller type below it, why (hidden when empty), whole however long. */
    void setMessage (const juce::String& message, const juce::String& detail);

    /** Whether the label, drawn in this font, shows every character of its text (no ellipsis). */
    static bool showsWholeText (const juce::Label& label, const juce::Font& font);
    /** The preferred height, or a smaller one at which the label shows its whole text. */
    static float fittingHeight (const juce::Label& label, const juce::Font& font, float preferredHeight);

    OpalineLabel messageLabel { juce::String(), juce::Justification::centred };
    OpalineLabel detailLabel { juce::String(), juce::Justification::centredTop };
    KXPopupButton okButton { "OK", PopupButtonType::primary };
    juce::SharedResourcePointer<Fonts> familyFonts;
};
