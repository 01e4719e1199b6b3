#pragma once

#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/widgets/OpalineLabel.h"

/** A message and an "OK" button that closes it; no quit button. The editor shows the recorder's
    failures in it, unchanged. */
class KXInfoPopupWindow : public KXPopupWindow
{
public:
    explicit KXInfoPopupWindow (const juce::String& message = {});

    void setMessage (const juce::String& message);
    void placeComponents() override;

    OpalineLabel label { "infoLabel", juce::String(), juce::Justification::centred };
    KXPopupButton okButton { "OK", PopupButtonType::primary };
    juce::SharedResourcePointer<KXFonts> kitFonts;
};
