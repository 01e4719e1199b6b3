#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Covers the editor when the files its interface is drawn from are damaged: without them the
    panel would be blank or broken with no word why. Says so, asks for a reinstall and gives the
    details; the plug-in's parameters stay in the host's hands (in the application, its Options
    menu keeps working) and the sound is not touched.

    Drawn with JUCE's own fonts and colours, as the product's may be what is damaged.
*/
class DamagedFilesNotice : public juce::Component
{
public:
    /** Where the editor runs: a host keeps the plug-in's parameters in hand, the application has
        no host but keeps its Options menu. */
    enum class Where
    {
        plugin,
        standalone
    };

    explicit DamagedFilesNotice (Where where = Where::plugin);

    juce::String getRequest() const { return request.getText(); }

    /** The details below the request (the archive and what is wrong with it). */
    void setDetails (const juce::String& details);

    juce::String getHeadline() const { return headline.getText(); }
    juce::String getDetails() const { return details.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label headline, request, details;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DamagedFilesNotice)
};
