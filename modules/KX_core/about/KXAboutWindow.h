#pragma once

#include "KX_core/editor/ExternalLauncher.h"
#include "KX_core/popups/KXPopupWindow.h"
#include "KX_core/widgets/OpalineLabel.h"

/** The maker's web address as a text link: lighter and underlined while the mouse is over it. */
class KXLinkButton : public FloatPrecisionTextButton
{
public:
    explicit KXLinkButton (juce::String text);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    const juce::String text;
    juce::SharedResourcePointer<KXColors> colours;
    juce::SharedResourcePointer<KXFonts> fonts;
};

/** The about window: product name, version with the processor and system it runs on, the maker
    and build year, the maker's link and the VST trademark line. */
class KXAboutWindow : public KXPopupWindow
{
public:
    /** The maker's web page; a placeholder under a domain reserved for examples. */
    static inline const juce::String defaultMakerAddress { "https://www.example.com" };
    static inline const juce::String makerName { "Korvane Digital" };
    static inline const juce::String versionNumber { "1.0.213" };
    static inline const juce::String aboutQuery { "?utm_source=App&utm_medium=aboutWindow&utm_campaign=about&utm_id=" };
    static inline const juce::String productId { "TonewickGemel" };

    explicit KXAboutWindow (juce::String makerAddress = defaultMakerAddress);

    void setLabelTexts();
    void placeComponents() override;
    /** Opens the maker's about page in the default browser when the address is well formed. */
    void gotoSite();
    juce::String getSiteUrl() const { return makerAddress + aboutQuery + productId; }

    /** The first word of a CPU model, cut before any "(": "Intel(R) Core(TM) i7" gives "Intel". */
    static juce::String shortProcessorName (const juce::String& cpuModel);
    /** "1.0.213 (<processor> x64), <system>". */
    static juce::String makeVersionText (const juce::String& cpuModel, const juce::String& systemName);
    /** The processor's model as the system reports it (/proc/cpuinfo's model name on Linux). */
    static juce::String getCpuModel();

    OpalineCentredLabel productLabel { "product_label", {} };
    OpalineCentredLabel versionLabel { "version_label", {} };
    OpalineCentredLabel makerLabel { "maker_label", {} };
    const juce::String makerAddress;
    KXLinkButton linkButton;
    OpalineCentredLabel trademarkLabel { "trademark_label",
                                         "VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries." };
    juce::SharedResourcePointer<KXFonts> kxFonts;
    juce::SharedResourcePointer<KXColors> kxColours;

    /** Opens the page; the editor may hand over its own, tests replace its starter. */
    kx::ExternalLauncher launcher;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXAboutWindow)
};
