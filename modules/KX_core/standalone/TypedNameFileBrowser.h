#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kx
{
/** JUCE's file browser, but a name typed into its file name box stays what the box holds.

    JUCE's browser in open mode puts the highlighted entry's name back into the box whenever the
    box loses focus, and also when a pending highlight (the starting file) arrives after the
    folder was read: type another name, click Open, and the highlighted file is opened instead.
    Here typing clears the highlight, so nothing is left to put back; clicking an entry still
    puts its name in the box. */
class TypedNameFileBrowser : public juce::FileBrowserComponent,
                             private juce::TextEditor::Listener
{
public:
    TypedNameFileBrowser (int flags, const juce::File& initialFileOrDirectory, const juce::FileFilter* filter);
    ~TypedNameFileBrowser() override;

    /** The box the file name is typed into. */
    juce::TextEditor& getFileNameBox() const noexcept { return *nameBox; }

private:
    void textEditorTextChanged (juce::TextEditor&) override;

    juce::TextEditor* nameBox = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedNameFileBrowser)
};
} // namespace kx
