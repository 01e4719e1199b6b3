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
    /** Escape cancels wherever the focus is in the dialog. JUCE's dialog cancels through its
        Cancel button's shortcut, which answers a key that goes up after a press it saw: the file
        name box takes the press of Escape for itself, so Escape there did nothing (seen on a busy
        machine, where the box keeps the focus the dialog gives it). */
    struct EscapeCancels : juce::KeyListener
    {
        explicit EscapeCancels (juce::Component& dialogToCancel) : dialog (dialogToCancel) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        juce::Component& dialog;
    };

    EscapeCancels escapeCancels { dialog }; // before the components it listens to, so it goes after them
    juce::WildcardFileFilter filter;
    TypedNameFileBrowser browser;
    juce::FileChooserDialogBox dialog;
    std::function<void (const juce::File&)> whenClosed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedNameFileDialog)
};
} // namespace kx
