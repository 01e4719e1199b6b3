/*
 * Saves and restores plugin state, loads and stores preset files, and keeps snapshots A and B, one
 * of which is live in the parameters at a time. A load picked by the user goes through
 * startLoadPresetAction(), which wraps it in an undoable action. That action calls loadPreset(),
 * then setStateInformation() for a user file, and ends in applyParameters(). Undoing it goes
 * through loadState() instead. currentSnapshotIsA decides which name and modified flag count as
 * current. The list of preset files is shared by the managers under sharedResourcesLock, and each
 * manager builds its own userPresets from it.
 */
#include "KX_core/presets/StateAndPresetManager.h"

#include "KX_core/presets/PresetManagerComponent.h"
#include "atomic_file/AtomicFileWriter.h"
#include "bounded_xml/BoundedXml.h"
#include "outside_values/NumberText.h"

#include <cmath>

namespace
{
// Doubles as a marker: changeListenerCallback() compares the current transaction's name with it to
// tell a preset load from a user's edit.
const juce::String loadPresetTransaction { "Load preset" };
// These names are written into saved states, so changing one makes existing states read as if the
// attribute or snapshot were absent.
const juce::Identifier currentSnapshotIsAID { "currentSnapshotIsA" };
const juce::Identifier lastUIWidthID { "lastUIWidth" };
const juce::Identifier aSnapshotTag { "aSnapshot" };
const juce::Identifier bSnapshotTag { "bSnapshot" };
// Dropped from a preset while it is loading, so the live value of this parameter survives a preset
// change. A full state still restores it.
const juce::String gateThresholdId { "Gate-Threshold" };

// startMs must come from getMillisecondCounterHiRes(), as the difference is taken on that clock.
// The text should end in a space, since the number is appended directly.
void logElapsed (const juce::String& what, double startMs)
{
    juce::Logger::writeToLog (what + juce::String (juce::Time::getMillisecondCounterHiRes() - startMs) + " ms.");
}

// Searches subfolders too. noCycles keeps a symbolic link that points back up the tree from making
// the search endless.
juce::Array<juce::File> findPresetFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, "*.xml", juce::File::FollowSymlinks::noCycles);
}

/** An attribute of a saved state: its default when the state lacks it, the current value when
    its text is not a switch or a whole number ("abc" would read as false or 0). */
bool flagOf (const juce::XmlElement& element, const juce::Identifier& id, bool defaultValue, bool current)
{
    return element.hasAttribute (id.toString()) ? kx::outside::readFlag (element.getStringAttribute (id)).value_or (current) : defaultValue;
}

int wholeNumberOf (const juce::XmlElement& element, const juce::Identifier& id, int defaultValue, int current)
{
    return element.hasAttribute (id.toString()) ? kx::outside::readInteger (element.getStringAttribute (id)).value_or (current) : defaultValue;
}

/** States and preset files come from outside: their size and nesting are checked before parsing. */
std::unique_ptr<juce::XmlElement> parseSavedState (const void* data, int size)
{
    kx::xml::Verdict verdict;
    // Callers check that size is above zero first, because a negative int cast to size_t would
    // become a huge length. The default limits apply to host states and preset files alike.
    auto element = kx::xml::parseBinary (data, (size_t) size, kx::xml::Limits {}, verdict);

    // A refusal is only logged here. The null result is what makes the callers leave the
    // parameters as they are.
    if (element == nullptr)
        juce::Logger::writeToLog ("StateAndPresetManager: state refused: " + verdict.reason);

    return element;
}
} // namespace

//==============================================================================
bool StateAndPresetManager::LoadNewPresetAction::perform()
{
    // Also runs on redo, so a redo looks the preset up again by id and name and does not replay
    // stored parameter values.
    loadPreset (newPresetId, newPresetName);
    // UndoManager discards an action whose perform() returns false. Returning true keeps this one
    // in the history whatever the load itself reported.
    return true;
}

bool StateAndPresetManager::LoadNewPresetAction::undo()
{
    // The recorded full state brings back the edits made before the load, modified or not.
    loadLastState (lastState, lastPresetId, lastPresetName, lastPresetWasModified);
    // A false here would make UndoManager clear its whole history.
    return true;
}

// Puts the newest file first: a later creation time returns -1 and so sorts before an earlier one.
// Equal times return 0.
int StateAndPresetManager::DateSorter::compareElements (const juce::File& first, const juce::File& second)
{
    const auto a = first.getCreationTime();
    const auto b = second.getCreationTime();
    return a > b ? -1 : (a < b ? 1 : 0);
}

//==============================================================================
StateAndPresetManager::StateAndPresetManager (juce::AudioProcessor& processorToUse,
                                              juce::AudioProcessorValueTreeState& parametersToUse,
                                              juce::StringArray&, juce::UndoManager& undoManagerToUse,
                                              juce::ValueTree guiStateToUse)
    : guiState (std::move (guiStateToUse)),
      processor (processorToUse),
      undoManager (undoManagerToUse),
      parameters (parametersToUse)
{
    // Both snapshots start as copies of the live parameters, so a switch made before any load
    // already has a valid tree to put in place.
    initSnapshots();
    // A value of true left in the GUI state passed in would make changeListenerCallback() ignore
    // every edit. The null undo manager keeps this flag out of the undo history.
    guiState.setProperty (isPresetBeingLoadedId, false, nullptr);
    undoManager.addChangeListener (this);
}

StateAndPresetManager::~StateAndPresetManager()
{
    undoManager.removeChangeListener (this);

    // Another manager's setupAllPresets() walks allManagers under this lock and calls each entry,
    // so this one has to leave the list before it is gone.
    const juce::ScopedLock sharedLock (sharedResourcesLock);
    allManagers.removeAllInstancesOf (this);
}

//==============================================================================
bool StateAndPresetManager::loadDefaultPreset()
{
    // Opens the load transaction but changes no parameter, and returns false because nothing was
    // loaded.
    undoManager.beginNewTransaction (loadPresetTransaction);
    return false;
}

bool StateAndPresetManager::loadZeroPreset()
{
    undoManager.beginNewTransaction (loadPresetTransaction);
    return false;
}

// The caller owns the returned bar. Only a plain pointer to it stays here, replaced by the next
// call, and the other methods test it for null because the manager also works without an editor.
std::unique_ptr<PresetManagerComponent> StateAndPresetManager::createPresetManagerComponent (juce::Component& host, bool showUndoRedo)
{
    auto bar = std::make_unique<PresetManagerComponent> (host, this, showUndoRedo);
    presetManagerComponent = bar.get();
    return bar;
}

//==============================================================================
void StateAndPresetManager::setupAllPresets()
{
    // Cleared before refilling because this method runs again after a store or a delete, and the
    // stock names would otherwise pile up.
    stockPresetNames.clear();
    addStockPresetData();

    if (! presetDirectory.isDirectory())
        presetDirectory.createDirectory();

    // Only the first level of folders becomes a group. Files deeper down are listed under the
    // first-level folder that contains them, since findPresetFilesIn() searches downwards.
    auto folders = presetDirectory.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::noCycles);
    DateSorter sorter;
    folders.sort (sorter);

    juce::StringArray folderNames;
    juce::Array<juce::StringArray> namesByFolder;

    for (const auto& folder : folders)
    {
        folderNames.add (folder.getFileName());
        auto files = findPresetFilesIn (folder);
        files.sort (sorter);

        juce::StringArray names;
        for (const auto& file : files)
            names.add (file.getFileNameWithoutExtension());

        // Added once per folder, even when it holds no presets, so that index i here and in
        // folderNames means the same folder.
        namesByFolder.add (names);
    }

    // This search also goes through the subfolders, so a preset in a folder appears both in its
    // group and in the flat list that ids are counted from.
    auto files = findPresetFilesIn (presetDirectory);

    // Taken after the disk search, so other managers do not wait on this lock while folders are
    // being read.
    const juce::ScopedLock sharedLock (sharedResourcesLock);
    userPresetFolders = folders;
    userPresetFolderNames = folderNames;
    userPresetNamesByFolders = namesByFolder;

    if (files != allPresetFilesAvailable)
    {
        files.sort (sorter);
        allPresetFilesAvailable = files;

        // The shared list has to be replaced before this loop, because each manager copies it
        // during the call.
        for (auto* manager : allManagers)
            manager->presetFilesAvailableChanged();
    }

    // On its first call this manager is not yet in allManagers, so the loop above skips it. The
    // refresh that follows fills its list even when the files are unchanged, as for a second
    // instance using the same folder.
    allManagers.addIfNotAlreadyThere (this);
    presetFilesAvailableChanged();
}

// Rebuilds userPresets in the order of the shared list, and that order sets the ids: index 0 is id
// 3, index 1 is id 4. A change in the list can therefore give a preset a different id, while its
// name stays the same.
void StateAndPresetManager::presetFilesAvailableChanged()
{
    const juce::ScopedLock listLock (presetListLock);

    juce::Array<juce::File> files;
    {
        const juce::ScopedLock sharedLock (sharedResourcesLock);
        files = allPresetFilesAvailable;
    }

    userPresets.clear();
    for (const auto& file : files)
        userPresets.emplace_back (file.getFileNameWithoutExtension(), file);

    if (presetManagerComponent != nullptr)
        presetManagerComponent->presetsAvailableChanged (false);
}

void StateAndPresetManager::initDefaultPreset()
{
    // Opened here as well, so the load counts as a preset load whether or not an override of
    // loadDefaultPreset() opens a transaction itself.
    undoManager.beginNewTransaction (loadPresetTransaction);
    loadDefaultPreset();

    {
        const juce::ScopedLock lock (stateLock);
        // Taken after the default load, so both snapshots start from the default sound.
        // copyState() makes a separate tree each time, which keeps later edits of one out of the
        // other.
        aSnapshot = parameters.copyState();
    }
    {
        const juce::ScopedLock lock (stateLock);
        bSnapshot = parameters.copyState();
    }

    aSnapshotPresetName = defaultPresetName;
    bSnapshotPresetName = defaultPresetName;
}

//==============================================================================
void StateAndPresetManager::getStateInformation (juce::MemoryBlock& dest, bool isFullState)
{
    juce::ValueTree tree;
    {
        const juce::ScopedLock lock (stateLock);
        // The lock covers only the copy. The slower XML work then runs on a private tree.
        tree = parameters.copyState();
    }

    tree.setProperty (presetNameID, getCurrentPresetName(), nullptr);

    if (! isFullState)
        for (int i = tree.getNumChildren(); --i >= 0;)
            if (parametersExcludedFromPresets.contains (tree.getChild (i).getProperty ("id").toString()))
                tree.removeChild (i, nullptr);

    auto state = std::make_unique<juce::XmlElement> ("STATE");

    if (auto xml = tree.createXml())
    {
        // The copied tree carries the type name of the parameter state, but loading looks for
        // presetStateID, so the tag is replaced.
        xml->setTagName (presetStateID.toString());
        state->addChildElement (xml.release());
    }

    if (isFullState)
    {
        for (auto [snapshot, tag] : { std::pair { &aSnapshot, &aSnapshotTag }, std::pair { &bSnapshot, &bSnapshotTag } })
        {
            // createXml() returns null for an invalid tree. An empty element then takes its place,
            // so both tags are present in a full state.
            auto xml = snapshot->createXml();

            if (xml == nullptr)
                xml = std::make_unique<juce::XmlElement> (*tag);

            xml->setTagName (tag->toString());
            state->addChildElement (xml.release());
        }

        state->setAttribute (currentPresetIdID, currentPresetId);
        state->setAttribute (lastUIWidthID, lastUIWidth);
        state->setAttribute (presetWasModifiedID, presetWasModified ? 1 : 0);
        state->setAttribute (currentSnapshotIsAID, currentSnapshotIsA.load() ? 1 : 0);
        state->setAttribute (aSnapshotPresetNameID, aSnapshotPresetName);
        state->setAttribute (bSnapshotPresetNameID, bSnapshotPresetName);
        state->setAttribute (aSnapshotWasModifiedID, aSnapshotWasModified ? 1 : 0);
        state->setAttribute (bSnapshotWasModifiedID, bSnapshotWasModified ? 1 : 0);
    }

    saveStateAdditional (state, isFullState);
    juce::AudioProcessor::copyXmlToBinary (*state, dest);
}

// Walks the live parameters rather than the loaded ones, so unknown ids in the state are ignored
// and parameters it lacks keep their value. With isPreset set, ids in
// parametersNotLoadedFromPresets are left alone too.
void StateAndPresetManager::applyParameters (const juce::ValueTree& loaded, bool isPreset)
{
    for (const auto& live : parameters.state)
    {
        const auto id = live.getProperty ("id").toString();

        if (isPreset && parametersNotLoadedFromPresets.contains (id))
            continue;

        const auto match = loaded.getChildWithProperty ("id", id);

        if (! match.isValid() || ! match.hasProperty ("value"))
            continue;

        auto* parameter = parameters.getParameter (id);

        if (parameter == nullptr)
            continue;

        // Outside input: a value that is not a number a parameter holds never reaches one.
        const auto value = kx::outside::readFloat (match.getProperty ("value").toString());

        if (! value.has_value())
            continue;

        // States hold values in the parameter's own range while the host expects 0 to 1, hence the
        // conversion. In a linear range of 0 to 200, a stored 50 is sent as 0.25. The gesture pair
        // lets the host treat the change as one complete edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
        parameter->endChangeGesture();
    }
}

// Returns true only when parameters were applied. A full state replaces the whole session,
// including the other snapshot and the undo history. A preset changes only the live side and takes
// presetName as its name.
bool StateAndPresetManager::setStateInformation (const void* data, int size, bool isFullState, juce::String presetName)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    bool applied = false;

    std::unique_ptr<juce::XmlElement> element;

    if (data != nullptr && size > 0)
        element = parseSavedState (data, size);

    // A state without parameters changes nothing at all, the snapshots included.
    const auto* parametersElement = element != nullptr ? element->getChildByName (presetStateID) : nullptr;

    if (parametersElement != nullptr)
    {
        // Makes modifiedCurrentPreset() ignore the parameter changes caused by the restore, which
        // would otherwise mark the sound as modified. loadingPreset does the same for a preset.
        restoringState = isFullState;
        const juce::ScopedLock lock (stateLock);

        if (isFullState)
        {
            // Must come before the rest of the restore, since it decides which stored snapshot is
            // read below and which side the current name and flag belong to.
            currentSnapshotIsA.exchange (flagOf (*element, currentSnapshotIsAID, true, currentSnapshotIsA.load()));
            refreshSnapshotButtons();

            // Only the snapshot that is not live is read. The live side comes from the preset
            // state element, and switchToSnapshot() stores it from the parameters when the user
            // leaves it. If A is live, only B is taken here.
            const auto& otherTag = currentSnapshotIsA ? bSnapshotTag : aSnapshotTag;

            if (auto* other = element->getChildByName (otherTag))
            {
                auto tree = juce::ValueTree::fromXml (*other);

                if (tree.isValid())
                    (currentSnapshotIsA ? bSnapshot : aSnapshot) = tree;
            }
        }

        loadingPreset = ! isFullState;

        if (! isFullState)
        {
            onStateLoadingStart();
            setPresetBeingLoaded (true);
        }

        loadStateAdditional (element, isFullState);

        if (isFullState)
        {
            // A state with no width gives 1350, a stored "900" gives 900, and unreadable text
            // leaves the present width.
            lastUIWidth = wholeNumberOf (*element, lastUIWidthID, 1350, lastUIWidth);

            if (element->hasAttribute (aSnapshotPresetNameID))
                aSnapshotPresetName = element->getStringAttribute (aSnapshotPresetNameID);

            aSnapshotWasModified = flagOf (*element, aSnapshotWasModifiedID, false, aSnapshotWasModified);

            if (element->hasAttribute (bSnapshotPresetNameID))
                bSnapshotPresetName = element->getStringAttribute (bSnapshotPresetNameID);

            bSnapshotWasModified = flagOf (*element, bSnapshotWasModifiedID, false, bSnapshotWasModified);
            currentPresetId = wholeNumberOf (*element, currentPresetIdID, 0, currentPresetId);

            if (presetManagerComponent != nullptr)
            {
                // The button of the live snapshot is disabled, so only the other one can be
                // clicked.
                presetManagerComponent->snapshotAButton.setEnabled (! currentSnapshotIsA);
                presetManagerComponent->snapshotBButton.setEnabled (currentSnapshotIsA);
            }
        }
        else
        {
            if (presetName.isEmpty())
                presetName = "Default";

            // Both flags are cleared because modifiedCurrentPreset() needs both to be set before
            // it treats an edit as already reported. The name goes to the live snapshot only.
            presetWasModified = false;
            setCurrentSnapshotWasModified (false);
            setCurrentSnapshotPresetName (presetName);
        }

        // Fetched again because loadStateAdditional() was handed the element in between, so the
        // pointer found earlier is not relied on.
        if (auto* refreshed = element->getChildByName (presetStateID))
        {
            auto loaded = juce::ValueTree::fromXml (*refreshed);

            if (! isFullState)
                for (int i = loaded.getNumChildren(); --i >= 0;)
                    if (loaded.getChild (i).getProperty ("id").toString() == gateThresholdId)
                        loaded.removeChild (i, nullptr);

            applyParameters (loaded, ! isFullState);
            applied = true;
        }
    }

    // Cleared on every path, since a flag left set would stop later edits from marking the preset
    // as modified.
    restoringState = false;
    loadingPreset = false;

    tellBarStateLoaded();

    // Also runs after a refused state, so the bar then shows the name that is still current.
    if (auto* bar = presetManagerComponent)
    {
        bar->presetList.setText (getDisplayPresetName(), juce::dontSendNotification);
        bar->updatePresetMenuHighlighting();
    }

    if (isFullState)
    {
        // Earlier undo steps belong to the session that was just replaced. A preset load keeps the
        // history, because it is itself an undoable step.
        undoManager.clearUndoHistory();
        updateBarUndoRedo();
    }
    else
    {
        onStateLoadingEnd();
        setPresetBeingLoaded (false);
    }

    logElapsed ("StateAndPresetManager::setStateInformation took ", start);
    return applied;
}

// Puts back a full state for undo. Unlike setStateInformation(), it leaves the snapshots, names,
// id and undo history alone: clearing the history in the middle of an undo would destroy the steps
// being walked. The caller restores the name, id and flags afterwards.
bool StateAndPresetManager::loadState (const void* data, int size)
{
    // presetListLock is taken before stateLock. loadExternalPreset() nests them in the same order,
    // and keeping to it avoids a deadlock between the two.
    const juce::ScopedLock listLock (presetListLock);
    const juce::ScopedValueSetter<bool> ignoring (ignoreUndoManagerChanges, true);
    bool applied = false;

    std::unique_ptr<juce::XmlElement> element;

    if (data != nullptr && size > 0)
        element = parseSavedState (data, size);

    if (element != nullptr)
    {
        const juce::ScopedLock lock (stateLock);
        onStateLoadingStart();
        loadStateAdditional (element, true);

        if (auto* parametersElement = element->getChildByName (presetStateID))
        {
            // Passing false applies the parameters that presets leave out as well, since the
            // recorded state is a full one.
            applyParameters (juce::ValueTree::fromXml (*parametersElement), false);
            applied = true;
        }

        restoringState = false;
        loadingPreset = false;

        tellBarStateLoaded();

        onStateLoadingEnd();
        updateBarUndoRedo();
    }

    return applied;
}

void StateAndPresetManager::copyParametersTo (juce::ValueTree& dest)
{
    const juce::ScopedLock lock (stateLock);
    dest = parameters.copyState();
}

//==============================================================================
bool StateAndPresetManager::isUserPresetId (int id)
{
    const juce::ScopedLock listLock (presetListLock);
    // User presets start at id 3. With four of them the valid ids are 3 to 6, and with none no id
    // passes.
    return id >= 3 && id <= (int) userPresets.size() + 2;
}

// The id only chooses between a user file and a built-in preset; the name finds the preset. With
// two user presets, id 4 goes to the file loader and id 5 to the built-in one. currentPresetId is
// set first and stays changed even if the load fails.
bool StateAndPresetManager::loadPreset (int id, const juce::String& name)
{
    currentPresetId = id;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = isUserPresetId (id) ? loadExternalPreset (name) : loadBuiltInPreset (name);
    logElapsed ("StateAndPresetManager::loadPreset took ", start);
    return result;
}

bool StateAndPresetManager::loadExternalPreset (const juce::String& name)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const juce::ScopedLock listLock (presetListLock);
    logElapsed ("Acquiring lock in StateAndPresetManager::loadExternalPreset took ", start);

    bool result = false;
    const auto file = findPresetFile (name);

    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
    {
        juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);

        // setStateInformation() takes the size as an int, so a larger file is refused before the
        // cast. An empty file or a failed mapping also ends with false.
        if (mapped.getData() != nullptr && mapped.getSize() > 0 && mapped.getSize() < (size_t) std::numeric_limits<int>::max())
        {
            const juce::ScopedValueSetter<bool> ignoring (ignoreUndoManagerChanges, true);
            // The mapping must stay alive during this call, because the data is read straight from
            // it.
            result = setStateInformation (mapped.getData(), (int) mapped.getSize(), false, name);
        }
    }

    logElapsed ("StateAndPresetManager::loadExternalPreset took ", start);
    return result;
}

// Compares names exactly, including case, and returns the first match in list order. An empty File
// means no such preset.
juce::File StateAndPresetManager::findPresetFile (const juce::String& name)
{
    const juce::ScopedLock listLock (presetListLock);

    for (const auto& [presetName, file] : userPresets)
        if (presetName == name)
            return file;

    return {};
}

void StateAndPresetManager::setPresetBeingLoaded (bool isBeingLoaded)
{
    // Kept in the GUI state, where changeListenerCallback() reads it. The null undo manager means
    // that setting it never creates an undo step.
    guiState.setProperty (isPresetBeingLoadedId, isBeingLoaded, nullptr);
}

void StateAndPresetManager::tellBarStateLoaded()
{
    if (auto* bar = presetManagerComponent)
    {
        if (bar->onStateLoaded)
            bar->onStateLoaded();

        bar->previousPresetButton.setEnabled (true);
        bar->nextPresetButton.setEnabled (true);
    }
}

void StateAndPresetManager::updateBarUndoRedo()
{
    if (auto* bar = presetManagerComponent)
    {
        bar->undoButton.setEnabled (undoManager.canUndo());
        bar->redoButton.setEnabled (undoManager.canRedo());
    }
}

// Records the present state before anything changes, then has the undo manager run the load.
// Reading lastState after perform() would capture the new preset instead.
void StateAndPresetManager::startLoadPresetAction (int id, const juce::String& name)
{
    auto action = std::make_unique<LoadNewPresetAction>();
    action->lastPresetId = currentPresetId;
    action->lastPresetName = getCurrentPresetName();
    action->lastPresetWasModified = getCurrentSnapshotWasModified();
    action->newPresetId = id;
    action->newPresetName = name;
    // A full state, so undo also brings back parameters that a preset leaves out.
    getStateInformation (action->lastState, true);

    // The action stays in the undo history and holds this pointer, so it must not be run once the
    // manager is gone.
    action->loadPreset = [this] (int presetId, juce::String presetName)
    {
        setPresetBeingLoaded (true);
        loadPreset (presetId, presetName);

        if (auto* bar = presetManagerComponent)
            bar->presetList.setSelectedId (presetId, juce::dontSendNotification);

        setPresetBeingLoaded (false);
    };

    action->loadLastState = [this] (juce::MemoryBlock block, int presetId, juce::String presetName, bool wasModified)
    {
        setPresetBeingLoaded (true);
        loadState (block.getData(), (int) block.getSize());
        // Set after loadState(), which restores parameters only and knows nothing of the id, name
        // or flags.
        currentPresetId = presetId;
        setCurrentSnapshotPresetName (presetName);
        setCurrentSnapshotWasModified (wasModified);
        presetWasModified = wasModified;

        if (auto* bar = presetManagerComponent)
        {
            // A modified sound is shown as text with its star, because selecting the id would show
            // the plain preset name.
            if (wasModified)
                bar->presetList.setText (getDisplayPresetName(), juce::dontSendNotification);
            else
                bar->presetList.setSelectedId (presetId, juce::dontSendNotification);
        }

        setPresetBeingLoaded (false);
    };

    // A transaction of its own makes one undo reverse exactly this load, and its name keeps the
    // load from counting as an edit.
    undoManager.beginNewTransaction (loadPresetTransaction);
    // perform() takes ownership of the action and runs it at once, so the preset is loaded before
    // the buttons are updated.
    undoManager.perform (action.release());
    updateBarUndoRedo();
}

//==============================================================================
juce::Result StateAndPresetManager::checkPresetName (const juce::String& name)
{
    // Trimming is used for this test only: a name of spaces fails, while spaces around other text
    // are kept.
    if (name.trim().isEmpty())
        return juce::Result::fail ("Enter a preset name");

    if (name.containsAnyOf ("/\\") || name.contains ("..") || name.startsWithChar ('.'))
        return juce::Result::fail ("A preset name cannot hold \"/\", \"\\\", \"..\" or start with \".\"");

    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return juce::Result::fail ("A preset name cannot hold control characters");

    // Checks the finished path as well as the characters, so a name that passed the tests above
    // must still lead inside the preset folder.
    if (! presetFileFor (name).isAChildOf (presetDirectory))
        return juce::Result::fail ("A preset name must name a file in the preset folder");

    return juce::Result::ok();
}

juce::Result StateAndPresetManager::writePresetFile (const juce::File& file, const juce::MemoryBlock& block)
{
    const auto folder = file.getParentDirectory();

    // The first preset saved to a new folder needs that folder made first. The result goes back to
    // the caller, which puts the old names back on failure.
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return juce::Result::fail ("Could not create the folder " + folder.getFullPathName());

    return kx::replaceFileAtomically (file, block);
}

juce::Result StateAndPresetManager::storePreset (const juce::String& name, bool keepExisting)
{
    const juce::ScopedLock listLock (presetListLock);

    if (presetWasModified)
        return juce::Result::fail ("The preset is being modified");

    if (auto check = checkPresetName (name); check.failed())
        return check;

    // A listed preset is overwritten where it lies, even in a subfolder. Only an unlisted name
    // gets a path from presetFileFor().
    auto file = findPresetFile (name);
    const auto isNew = file == juce::File();

    if (isNew)
        file = presetFileFor (name);

    // The snapshot keeps its name and sound together: an existing preset that is kept is not
    // taken on as the current name without its parameters.
    if (keepExisting && (! isNew || file.existsAsFile()))
        return juce::Result::fail ("A preset named \"" + name + "\" already exists");

    const auto previousName = getCurrentPresetName();
    // Set before the state is built, because getStateInformation() writes the current name into
    // the file. A failed write puts the old name back.
    setCurrentSnapshotPresetName (name);

    juce::MemoryBlock block;
    getStateInformation (block, false);

    if (auto written = writePresetFile (file, block); written.failed())
    {
        setCurrentSnapshotPresetName (previousName);
        return written;
    }

    if (isNew)
    {
        // The file goes at the end of the shared list, so the ids of the presets already there do
        // not move.
        const juce::ScopedLock sharedLock (sharedResourcesLock);
        allPresetFilesAvailable.addIfNotAlreadyThere (file);
        presetFilesAvailableChanged();
    }

    return juce::Result::ok();
}

juce::Result StateAndPresetManager::storePreset (const juce::File& chosenFile, bool addToList)
{
    const juce::ScopedLock listLock (presetListLock);

    if (presetWasModified)
        return juce::Result::fail ("The preset is being modified");

    if (chosenFile == juce::File() || chosenFile.isDirectory())
        return juce::Result::fail ("Choose a file to save the preset to");

    const auto file = fileStoredFor (chosenFile, addToList);
    const auto base = file.getFileNameWithoutExtension();
    // Both names are kept so that the restore does not depend on which snapshot is live.
    const auto previousA = aSnapshotPresetName, previousB = bSnapshotPresetName;
    const auto previousId = currentPresetId;

    setCurrentSnapshotPresetName (base);
    juce::MemoryBlock block;
    getStateInformation (block, false);

    // Worked out before the list changes, as it decides whether a rescan is needed. Replacing a
    // listed preset leaves the list as it is.
    bool existing = false;
    for (const auto& entry : userPresets)
        existing = existing || entry.first == base;

    if (auto written = writePresetFile (file, block); written.failed())
    {
        aSnapshotPresetName = previousA;
        bSnapshotPresetName = previousB;
        return written;
    }

    // Means no listed preset. It remains if the search at the end finds no entry with this name.
    currentPresetId = -1;

    // A file saved outside the list carries its own name, while the session goes back to the
    // preset name and id it had before.
    if (! addToList)
    {
        aSnapshotPresetName = previousA;
        bSnapshotPresetName = previousB;
        currentPresetId = previousId;
        return juce::Result::ok();
    }

    if (! existing)
    {
        {
            const juce::ScopedLock sharedLock (sharedResourcesLock);
            allPresetFilesAvailable.addIfNotAlreadyThere (file);
        }
        setupAllPresets();
    }

    // Looked up after the rescan, which can reorder the entries. An entry at index 2 gives id 5,
    // matching isUserPresetId().
    for (int i = (int) userPresets.size(); --i >= 0;)
    {
        if (userPresets[(size_t) i].first == base)
        {
            currentPresetId = 3 + i;
            break;
        }
    }

    return juce::Result::ok();
}

juce::Result StateAndPresetManager::deleteUserPreset (const juce::String& name)
{
    const auto file = findPresetFile (name);

    // Limits deletion to files inside the preset folder, even if the list holds one from
    // elsewhere.
    if (file == juce::File() || ! file.isAChildOf (presetDirectory))
        return juce::Result::fail ("\"" + name + "\" is not a user preset");

    if (! file.deleteFile() || file.exists())
        return juce::Result::fail ("Could not delete " + file.getFullPathName());

    // Rebuilds the lists from disk, so the deleted name disappears from the flat list and from its
    // folder group.
    setupAllPresets();
    return juce::Result::ok();
}

//==============================================================================
juce::StringArray StateAndPresetManager::getPresetList()
{
    const juce::ScopedLock listLock (presetListLock);
    juce::StringArray names;

    for (const auto& entry : userPresets)
        names.add (entry.first);

    return names;
}

// Entry i holds the names in the folder at index i of getUserPresetFolderNames(). The two are read
// under separate locks, so a rescan between the calls can put them out of step.
juce::Array<juce::StringArray> StateAndPresetManager::getUserPresetsInFoldersList()
{
    const juce::ScopedLock sharedLock (sharedResourcesLock);
    return userPresetNamesByFolders;
}

juce::StringArray StateAndPresetManager::getUserPresetFolderNames()
{
    const juce::ScopedLock sharedLock (sharedResourcesLock);
    return userPresetFolderNames;
}

juce::String StateAndPresetManager::getCurrentPresetName() const
{
    return currentSnapshotIsA ? aSnapshotPresetName : bSnapshotPresetName;
}

juce::String StateAndPresetManager::getDisplayPresetName() const
{
    // A modified "Warm" is shown as "Warm*". The star is for display only and is not part of the
    // name that is stored or looked up.
    return getCurrentPresetName() + (getCurrentSnapshotWasModified() ? "*" : "");
}

bool StateAndPresetManager::getCurrentSnapshotWasModified() const
{
    return currentSnapshotIsA ? aSnapshotWasModified : bSnapshotWasModified;
}

void StateAndPresetManager::setCurrentSnapshotPresetName (const juce::String& name)
{
    (currentSnapshotIsA ? aSnapshotPresetName : bSnapshotPresetName) = name;
}

void StateAndPresetManager::setCurrentSnapshotWasModified (bool modified)
{
    (currentSnapshotIsA ? aSnapshotWasModified : bSnapshotWasModified) = modified;
}

void StateAndPresetManager::switchPreset (bool next)
{
    if (presetManagerComponent != nullptr)
        presetManagerComponent->switchPreset (next);
}

//==============================================================================
void StateAndPresetManager::initSnapshots()
{
    aSnapshot = parameters.copyState();
    bSnapshot = parameters.copyState();
}

// Stores the live parameters in the snapshot being left, then makes the target live. Names and
// modified flags need no copying, since each side keeps its own and currentSnapshotIsA selects
// between them.
void StateAndPresetManager::switchToSnapshot (SnapshotID target)
{
    const juce::ScopedLock lock (stateLock);
    const bool toA = target == snapshotA;

    // Already live: storing the live parameters in the other snapshot would lose it.
    if (toA == currentSnapshotIsA.load())
        return;

    if (toA)
    {
        bSnapshot = parameters.copyState();
        // A ValueTree is a handle to shared data. Without createCopy() the live parameters and the
        // stored snapshot would be one tree, and edits would change both.
        parameters.replaceState (aSnapshot.createCopy());
    }
    else
    {
        aSnapshot = parameters.copyState();
        parameters.replaceState (bSnapshot.createCopy());
    }

    // Changed last, once the parameters hold the target, so the flag does not name a snapshot that
    // is not yet in place.
    currentSnapshotIsA.exchange (toA);
}

// Copies one snapshot over the other, with its name and modified flag. The source is first
// refreshed from the live parameters, so it has to be the live snapshot: naming the other one
// would replace its contents with the live sound.
void StateAndPresetManager::duplicateSnapshot (SnapshotID source)
{
    if (source == snapshotB)
    {
        {
            const juce::ScopedLock lock (stateLock);
            bSnapshot = parameters.copyState();
        }
        aSnapshot = bSnapshot.createCopy();
        aSnapshotPresetName = bSnapshotPresetName;
        aSnapshotWasModified = bSnapshotWasModified;
    }
    else
    {
        {
            const juce::ScopedLock lock (stateLock);
            aSnapshot = parameters.copyState();
        }
        bSnapshot = aSnapshot.createCopy();
        bSnapshotPresetName = aSnapshotPresetName;
        bSnapshotWasModified = aSnapshotWasModified;
    }
}

void StateAndPresetManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // UndoManager sends its change messages asynchronously, so one can arrive after a load has
    // returned and its flags are cleared. The transaction name still identifies it then, which is
    // why the flags alone are not enough.
    if (source != &undoManager || ignoreUndoManagerChanges || (bool) guiState.getProperty (isPresetBeingLoadedId, false)
        || undoManager.getCurrentTransactionName() == loadPresetTransaction)
        return;

    modifiedCurrentPreset();
}

// The first edit after a load sets both flags and tells the bar. Later edits only update the undo
// and redo buttons. After a switch to an unmodified snapshot presetWasModified can already be
// true, so an edit there does both.
void StateAndPresetManager::modifiedCurrentPreset()
{
    const bool guarded = restoringState || loadingPreset || switchingSnapshot;

    if (presetWasModified && ! guarded)
        updateBarUndoRedo();

    if ((getCurrentSnapshotWasModified() && presetWasModified) || guarded)
        return;

    presetWasModified = true;
    setCurrentSnapshotWasModified (true);

    if (presetManagerComponent != nullptr)
        presetManagerComponent->modifiedCurrentPreset();
}
