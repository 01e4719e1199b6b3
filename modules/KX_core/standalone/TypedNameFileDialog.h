#pragma once

#include "KX_core/standalone/TypedNameFileBrowser.h"

#include <functional>

namespace kx
{
/** A file dialog whose Open or Save takes the name in its file name box, as typed (see
    TypedNameFileBrowser): JUCE's own dialog, which the standalone application uses where no
    desktop dialog is installed, could open the highlighted file instead. The same dialog is used
    everywhere, so it behaves alike on every desktop. */
class TypedNameFileDialog
{
public:
    enum class Purpose { open, save };

    TypedNameFileDialog (const juce::String& title, const juce::File& startingFile, const juce::String& filePatterns, Purpose);
    ~TypedNameFileDialog();

    /** Shows the dialog, modal, centred on the main display. onClosed runs on the message thread
        once the dialog is hidden, with the file named in the box, or with no file when cancelled.
        A save over an existing file is confirmed in the dialog first. */
    void launch (std::function<void (const juce::File&)> onClosed);

    juce::FileChooserDialogBox& getDialog() noexcept { return dialog; }
    TypedNameFileBrowser& getBrowser() noexcept { return browser; }

private:
    juce::WildcardFileFilter filter;
    TypedNameFileBrowser browser;
    juce::FileChooserDialogBox dialog;
    std::function<void (const juce::File&)> whenClosed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedNameFileDialog)
};
} // namespace kx
