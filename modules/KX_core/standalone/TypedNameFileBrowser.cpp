#include "KX_core/standalone/TypedNameFileBrowser.h"

namespace kx
{
namespace
{
/** The browser's one text box of its own (the path box above it is a combo box). */
juce::TextEditor* findFileNameBox (juce::Component& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            return box;

    return nullptr;
}
} // namespace

TypedNameFileBrowser::TypedNameFileBrowser (int flags, const juce::File& initialFileOrDirectory, const juce::FileFilter* filter)
    : juce::FileBrowserComponent (flags, initialFileOrDirectory, filter, nullptr),
      nameBox (findFileNameBox (*this))
{
    jassert (nameBox != nullptr);
    nameBox->addListener (this);
}

TypedNameFileBrowser::~TypedNameFileBrowser()
{
    nameBox->removeListener (this);
}

void TypedNameFileBrowser::textEditorTextChanged (juce::TextEditor&)
{
    // Clears the highlight and a highlight still waiting for the folder to be read; the box
    // keeps its text, because a browser with nothing highlighted leaves the box alone.
    if (auto* list = getDisplayComponent())
        list->setSelectedFile ({});
}
} // namespace kx
