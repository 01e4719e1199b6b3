/*
 * Builds a modal file dialog around a browser that keeps the typed name, and reports one result
 * per launch. The constructor wires Escape handling, launch stores the caller's callback and
 * enters the modal state, and each way of closing ends in the lambda there. A result of 0 means
 * cancelled and yields an empty file.
 */
#include "KX_core/standalone/TypedNameFileDialog.h"

namespace kx
{
namespace
{
int browserFlags (TypedNameFileDialog::Purpose purpose)
{
    return juce::FileBrowserComponent::canSelectFiles
         | (purpose == TypedNameFileDialog::Purpose::save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                                          : juce::FileBrowserComponent::openMode);
}
} // namespace

TypedNameFileDialog::TypedNameFileDialog (const juce::String& title, const juce::File& startingFile, const juce::String& filePatterns,
                                          Purpose purpose)
    : filter (filePatterns.containsNonWhitespaceChars() ? filePatterns : "*", {}, {}),
      browser (browserFlags (purpose), startingFile, &filter),
      dialog (title, {}, browser, purpose == Purpose::save, browser.findColour (juce::AlertWindow::backgroundColourId), nullptr)
{
    // A component's key listeners hear a key before the component itself does.
    dialog.addKeyListener (&escapeCancels);

    // The text box uses up Escape before the dialog's listener could hear it, so the box needs the
    // listener directly.
    for (auto* child : browser.getChildren())
        if (dynamic_cast<juce::TextEditor*> (child) != nullptr)
            child->addKeyListener (&escapeCancels);
}

bool TypedNameFileDialog::EscapeCancels::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Returning false leaves the key to other handlers, for instance once the dialog has already
    // been dismissed.
    if (key != juce::KeyPress (juce::KeyPress::escapeKey) || ! dialog.isCurrentlyModal (false))
        return false;

    dialog.exitModalState (0);
    return true;
}

TypedNameFileDialog::~TypedNameFileDialog()
{
    // Cleared first, so that closing from here reports nothing to the caller.
    whenClosed = nullptr;

    if (dialog.isCurrentlyModal (false))
        dialog.exitModalState (0);
}

void TypedNameFileDialog::launch (std::function<void (const juce::File&)> onClosed)
{
    whenClosed = std::move (onClosed);
    dialog.centreWithDefaultSize (nullptr);

    juce::Component::SafePointer<juce::FileChooserDialogBox> alive (&dialog);
    dialog.enterModalState (true, juce::ModalCallbackFunction::create ([this, alive] (int result) {
                                // Modal callbacks run later, possibly after destruction, so this
                                // test must precede any use of a member.
                                if (alive == nullptr)
                                    return;

                                // Cancel hides the dialog itself; Open and Save leave it showing.
                                dialog.setVisible (false);
                                const auto chosen = result != 0 ? browser.getSelectedFile (0) : juce::File();

                                // Emptied before the call, so the callback may launch again or
                                // delete this object.
                                if (auto callback = std::exchange (whenClosed, nullptr))
                                    callback (chosen);
                            }),
                            false);
}
} // namespace kx
