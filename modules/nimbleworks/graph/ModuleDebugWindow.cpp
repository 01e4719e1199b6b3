/*
 * Listens to every parameter of a module and shows what happens to them as text lines in a list. A
 * callback turns into a line in the pending array, and handleAsyncUpdate() later moves the pending
 * lines into the log that the list box reads. Only the pending array needs the lock.
 */
#include "ModuleDebugWindow.h"

namespace Nimbleworks
{
ModuleDebugWindow::ModuleDebugWindow (juce::AudioProcessor& moduleToWatch)
    : juce::AudioProcessorEditor (moduleToWatch),
      module (moduleToWatch)
{
    setSize (500, 200);
    addAndMakeVisible (list);

    for (auto* parameter : module.getParameters())
        parameter->addListener (this);

    log.add ("Parameter debug log started");
}

ModuleDebugWindow::~ModuleDebugWindow()
{
    // The listeners go first: after that no parameter callback can ask for another update, so the
    // cancel below is final.
    for (auto* parameter : module.getParameters())
        parameter->removeListener (this);

    cancelPendingUpdate();
}

void ModuleDebugWindow::resized()
{
    list.setBounds (getLocalBounds());
}

void ModuleDebugWindow::parameterValueChanged (int parameterIndex, float newValue)
{
    // An index outside the parameter list gives null here, and the change is not logged.
    if (auto* parameter = module.getParameters()[parameterIndex])
        appendToLog ("parameter change", *parameter,
                     parameter->getCurrentValueAsText().quoted() + " (" + juce::String (newValue, 4) + ")");
}

void ModuleDebugWindow::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (auto* parameter = module.getParameters()[parameterIndex])
        appendToLog ("gesture", *parameter, gestureIsStarting ? "start" : "end");
}

void ModuleDebugWindow::appendToLog (juce::StringRef kind, juce::AudioProcessorParameter& parameter, juce::StringRef message)
{
    // A gesture on the parameter "Gain" with index 2 becomes: gesture "Gain" [2]: start
    const auto line = juce::String (kind) + " " + parameter.getName (30).quoted() + " ["
                      + juce::String (parameter.getParameterIndex()) + "]: " + juce::String (message);
    {
        const juce::ScopedLock lock (pendingLock);
        pending.add (line);
    }
    triggerAsyncUpdate();
}

void ModuleDebugWindow::handleAsyncUpdate()
{
    // With 401 lines the oldest 101 go and 300 stay. The cut comes before the pending lines are
    // added, so the log can stand above maxLines until the next update.
    if (log.size() > maxLines)
        log.removeRange (0, log.size() - trimmedLines);

    {
        const juce::ScopedLock lock (pendingLock);
        log.addArray (pending);
        pending.clear();
    }

    list.updateContent();
    list.scrollToEnsureRowIsOnscreen (log.size() - 1);
}

int ModuleDebugWindow::getNumRows()
{
    return log.size();
}

void ModuleDebugWindow::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    g.setColour (getLookAndFeel().findColour (juce::TextEditor::textColourId));
    g.drawText (log[row], juce::Rectangle<int> (width, height), juce::Justification::centredLeft, true);
}
} // namespace Nimbleworks
