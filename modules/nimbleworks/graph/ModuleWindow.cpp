/*
 * Opens a window on one graph node, fills it with the editor that its type asks for, and keeps the
 * node's properties in step with where the window is and whether it is open. The constructor reads
 * the stored position, moved() writes it, and closeButtonPressed() marks the window closed before
 * deleting it. The constrainer passes the content editor's size limits on to the window.
 * ProcessorGraph saves and restores the same properties.
 */
#include "ModuleWindow.h"

#include "ModuleDebugWindow.h"

namespace Nimbleworks
{
namespace
{
constexpr int initialWidth = 400, initialHeight = 300;
constexpr int randomPositionRange = 500; // a window without a stored place opens somewhere in 0 ... 499

int storedOrRandomCoordinate (const juce::NamedValueSet& properties, const juce::String& name)
{
    if (const auto* value = properties.getVarPointer (name))
        return (int) *value;

    return juce::Random::getSystemRandom().nextInt (randomPositionRange);
}
} // namespace

// The title is read from nodeToShow in the base class initialiser, which runs before the pointer
// is moved into node.
ModuleWindow::ModuleWindow (NodePtr nodeToShow, Type windowType, juce::OwnedArray<ModuleWindow>& openWindows)
    : juce::DocumentWindow (nodeToShow->getProcessor()->getName(),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      activeWindowList (openWindows),
      node (std::move (nodeToShow)),
      type (windowType)
{
    setSize (initialWidth, initialHeight);

    if (auto* editor = createProcessorEditor (*node->getProcessor(), type))
    {
        // The window takes ownership of the editor and sizes itself to fit it, replacing the
        // initial size, which stays only when there is no editor.
        setContentOwned (editor, true);
        setResizable (editor->isResizable(), false);
    }

    setConstrainer (&constrainer);

    // Both coordinates are read before the window moves, because moved() then overwrites the
    // properties they come from.
    setTopLeftPosition (storedOrRandomCoordinate (node->properties, getLastXProp (type)),
                        storedOrRandomCoordinate (node->properties, getLastYProp (type)));

    node->properties.set (getOpenProp (type), true);
    setVisible (true);
}

ModuleWindow::~ModuleWindow()
{
    // JUCE expects the processor to hear of this before its editor is deleted, as it may still
    // hold it as the active editor. The node pointer keeps the processor alive until the content
    // is gone.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent()))
        node->getProcessor()->editorBeingDeleted (editor);

    clearContentComponent();
}

void ModuleWindow::moved()
{
    node->properties.set (getLastXProp (type), getX());
    node->properties.set (getLastYProp (type), getY());
}

void ModuleWindow::closeButtonPressed()
{
    // Set to false, not removed: createNodeXml() saves a window's position as long as this
    // property exists, so a closed window's place is kept too.
    node->properties.set (getOpenProp (type), false);
    // No member may be used after this line.
    activeWindowList.removeObject (this); // deletes this window
}

juce::AudioProcessorEditor* ModuleWindow::createProcessorEditor (juce::AudioProcessor& module, Type type)
{
    switch (type)
    {
        case Normal:
            // A module without an editor of its own, or one that returns null, gets the generic
            // editor instead. The caller owns the result.
            if (module.hasEditor())
                if (auto* editor = module.createEditorIfNeeded())
                    return editor;
            return createProcessorEditor (module, Generic);

        case Generic:
        {
            auto* editor = new juce::GenericAudioProcessorEditor (module);
            editor->setResizeLimits (200, 300, 1000, 10000);
            return editor;
        }

        case Programs: return new ProgramAudioProcessorEditor (module);
        case Debug:    return new ModuleDebugWindow (module);
        case NumTypes:
        default:       return nullptr;
    }
}

//==============================================================================
juce::ComponentBoundsConstrainer* ModuleWindow::DecoratorConstrainer::getWrappedConstrainer() const
{
    // Looked up on every call, so it follows the current content. An editor without a constrainer
    // gives null, and the window is then limited as a plain one.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (owner.getContentComponent()))
        return editor->getConstrainer();

    return nullptr;
}

juce::BorderSize<int> ModuleWindow::DecoratorConstrainer::getAdditionalBorder() const
{
    auto border = owner.getContentComponentBorder();

    // A native frame is counted only when the window has a peer that reports one: a top border of
    // 26 and a frame top of 8 give 34.
    if (auto* peer = owner.getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            border = border.addedTo (*frame);

    return border;
}

//==============================================================================
ModuleWindow::ProgramAudioProcessorEditor::ProgramAudioProcessorEditor (juce::AudioProcessor& module)
    : juce::AudioProcessorEditor (module),
      model (*this, module)
{
    setOpaque (true);
    addAndMakeVisible (list);
    list.updateContent(); // rows exist before the first paint, so a selection can be made at once

    const auto rowHeight = list.getRowHeight();
    // With a row height of 22, 10 programs give a height of 220, 30 programs are held to 400 and
    // none still leaves one row of 22. The list is already a child here, so resized() lays it out.
    setSize (400, juce::jlimit (rowHeight, 400, rowHeight * module.getNumPrograms()));
}

void ModuleWindow::ProgramAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::grey);
}

void ModuleWindow::ProgramAudioProcessorEditor::resized()
{
    list.setBounds (getLocalBounds());
}

int ModuleWindow::ProgramAudioProcessorEditor::Model::getNumRows()
{
    return module.getNumPrograms();
}

void ModuleWindow::ProgramAudioProcessorEditor::Model::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                                         int height, bool selected)
{
    const auto textColour = editor.findColour (juce::ListBox::textColourId);

    // The highlight lies halfway between the background and text colours, so it follows the
    // editor's colour scheme.
    if (selected)
        g.fillAll (editor.findColour (juce::ListBox::backgroundColourId).interpolatedWith (textColour, 0.5f));

    g.setColour (textColour);
    g.drawFittedText (module.getProgramName (row), juce::Rectangle<int> (width, height).reduced (2),
                      juce::Justification::centredLeft, 1);
}

void ModuleWindow::ProgramAudioProcessorEditor::Model::selectedRowsChanged (int lastRowSelected)
{
    // A cleared selection arrives as -1 and leaves the current program alone.
    if (lastRowSelected >= 0)
        module.setCurrentProgram (lastRowSelected);
}
} // namespace Nimbleworks
