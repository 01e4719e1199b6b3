#include "KX_core/settings/SettingsManager.h"

#include "atomic_file/AtomicFileWriter.h"
#include "atomic_file/SaveTarget.h"
#include "KX_core/settings/FileKind.h"
#include "bounded_xml/BoundedXml.h"
#include "outside_values/NumberText.h"

JUCE_IMPLEMENT_SINGLETON (SettingsManager)

namespace
{
const juce::String makerFolderName { "Korvane Digital" };
const juce::String productFolderName { "Tonewick - Gemel" };
const juce::String settingsFileName { "Settings.xml" };
const juce::String rootElementName { "TonewickGemel" };

void log (const juce::String& message)
{
    juce::Logger::writeToLog ("Settings: " + message);
}
} // namespace

juce::File SettingsManager::getDefaultSettingsFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #if JUCE_MAC
    folder = folder.getChildFile ("Application Support");
   #endif
    return folder.getChildFile (makerFolderName).getChildFile (productFolderName).getChildFile (settingsFileName);
}

SettingsManager::SettingsManager()
    : settingsFile (getDefaultSettingsFile())
{
    loadOrCreate();
}

SettingsManager::~SettingsManager()
{
    // A change whose save failed gets one last chance, so it is not lost when the cause (a full
    // disk, say) has gone away by now.
    if (hasUnsavedChanges && ! hasXmlError)
        save();

    clearSingletonInstance();
}

void SettingsManager::loadOrCreate()
{
    const auto folder = settingsFile.getParentDirectory();

    if (! folder.isDirectory())
        if (const auto created = folder.createDirectory(); created.failed())
            log ("could not create " + folder.getFullPathName() + ": " + created.getErrorMessage());

    // Something else in the file's place is neither opened (a pipe would block the caller) nor
    // replaced: it is the user's to move.
    if (const auto kind = kx::describeNonRegularFile (settingsFile); kind.isNotEmpty())
    {
        refuseFile ("it is " + kind + ", not a file");
        return;
    }

    // A zero-length file holds nothing to keep (an interrupted write of an older version can
    // leave one), so it is treated like a missing one.
    if (! settingsFile.existsAsFile() || settingsFile.getSize() == 0)
    {
        xml = std::make_unique<juce::XmlElement> (rootElementName);
        save();

        // A file that cannot be created leaves the settings in memory for this session; the
        // problem is told, and every change tries again.
        if (hasUnsavedChanges)
        {
            hasXmlError = false;
            return;
        }
    }
    else if (const auto target = kx::SaveTarget::inspect (settingsFile); target.isRefused())
    {
        // Readable but not writable: said now, before a change is made that would be lost.
        lastSaveResult = juce::Result::fail (target.getRefusal());
        hasUnsavedChanges = true;
    }

    // Checked before it is parsed: a file nested thousands deep would exhaust the stack of
    // whichever thread first asks for a setting. The settings are one element with attributes.
    kx::xml::Limits limits;
    limits.maximumBytes = maximumFileBytes;
    kx::xml::Verdict verdict;
    xml = kx::xml::parseFile (settingsFile, limits, verdict);

    if (xml != nullptr)
    {
        hasXmlError = false;
        return;
    }

    refuseFile (verdict.problem == kx::xml::Problem::empty && ! settingsFile.existsAsFile() ? "the file does not exist"
                                                                                             : "it is " + verdict.reason);
}

void SettingsManager::refuseFile (const juce::String& reason)
{
    xml = nullptr;
    hasXmlError = true;
    hasUnsavedChanges = false;
    loadError = reason;

    log (settingsFile.getFullPathName() + " could not be read (" + loadError
         + "). It is left unchanged so it can be repaired or removed; until then defaults are used"
           " and no setting is saved.");
}

juce::String SettingsManager::getStringSettingFor (const juce::String& key) const
{
    return settingExists (key) ? xml->getStringAttribute (key) : juce::String();
}

int SettingsManager::getIntSettingFor (const juce::String& key) const
{
    // JUCE's reader wraps "99999999999" around and reads "1e400" as 1.
    return settingExists (key) ? kx::outside::readInteger (xml->getStringAttribute (key)).value_or (0) : 0;
}

double SettingsManager::getDoubleSettingFor (const juce::String& key) const
{
    return settingExists (key) ? kx::outside::readNumber (xml->getStringAttribute (key)).value_or (0.0) : 0.0;
}

bool SettingsManager::getBoolSettingFor (const juce::String& key) const
{
    if (! settingExists (key))
        return false;

    const auto value = xml->getStringAttribute (key);
    const auto first = *value.getCharPointer().findEndOfWhitespace();
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

bool SettingsManager::settingExists (const juce::String& key) const
{
    return ! hasXmlError && xml != nullptr && key.isNotEmpty() && xml->hasAttribute (key);
}

void SettingsManager::setStringSetting (const juce::String& key, const juce::String& value)
{
    store (key, value);
}

void SettingsManager::setIntSetting (const juce::String& key, int value)
{
    store (key, value);
}

void SettingsManager::setDoubleSetting (const juce::String& key, double value)
{
    store (key, value);
}

void SettingsManager::setBoolSetting (const juce::String& key, bool value)
{
    store (key, value ? 1 : 0);
}

bool SettingsManager::canChange (const juce::String& key, const char* action) const
{
    if (hasXmlError)
    {
        log ("\"" + key + "\" not " + action + ": " + settingsFile.getFullPathName()
             + " could not be read at start-up (" + loadError + ") and is kept unchanged.");
        return false;
    }

    // An attribute name that is not a valid XML name would make the whole file unreadable.
    if (! juce::XmlElement::isValidXmlName (key))
    {
        log ("\"" + key + "\" is not a valid setting name; nothing " + action + ".");
        jassertfalse;
        return false;
    }

    return true;
}

template <typename Value>
void SettingsManager::store (const juce::String& key, Value value)
{
    if (! canChange (key, "saved"))
        return;

    xml->setAttribute (key, value);
    save();
    notifyCallbacks (key);
}

void SettingsManager::removeSetting (const juce::String& key)
{
    if (hasXmlError || key.isEmpty() || ! xml->hasAttribute (key))
        return;

    xml->removeAttribute (key);
    save();
}

void SettingsManager::save()
{
    lastSaveResult = kx::replaceFileAtomically (settingsFile, xml->toString());
    hasUnsavedChanges = lastSaveResult.failed();

    if (hasUnsavedChanges)
        log ("could not save (" + lastSaveResult.getErrorMessage()
             + "). The change applies to this session and is saved with the next one that succeeds.");
}

juce::String SettingsManager::describeSaveProblem() const
{
    juce::StringArray problems;

    if (hasXmlError)
        problems.add ("Settings cannot be saved: " + settingsFile.getFullPathName() + " could not be read ("
                      + loadError + ")"
                      + ". Repair or remove it, then restart.");
    else if (hasUnsavedChanges)
        problems.add ("Settings cannot be saved to " + settingsFile.getFullPathName() + " ("
                      + lastSaveResult.getErrorMessage() + ").");

    problems.addArray (otherFileProblems);
    return problems.joinIntoString ("\n");
}

juce::String SettingsManager::takeSaveProblemToAnnounce()
{
    if (saveProblemAnnounced)
        return {};

    const auto problem = describeSaveProblem();
    saveProblemAnnounced = problem.isNotEmpty();
    return problem;
}

void SettingsManager::reportUnwritableFile (const juce::File& file, const juce::String& reason)
{
    const auto problem = "Settings cannot be saved to " + file.getFullPathName() + " (" + reason + ").";
    log (problem);
    otherFileProblems.addIfNotAlreadyThere (problem);
}

void SettingsManager::addOnSettingsChangeCallback (Listener* listener, const juce::String& key, std::function<void()> callback)
{
    callbacks[key].push_back ({ listener, std::move (callback), nextRegistrationId++ });
}

void SettingsManager::removeCallbacks (Listener* listener)
{
    for (auto& [key, list] : callbacks)
        std::erase_if (list, [listener] (const Registration& r) { return r.listener == listener; });
}

bool SettingsManager::isStillRegistered (const juce::String& key, std::uint64_t id) const
{
    const auto found = callbacks.find (key);

    if (found == callbacks.end())
        return false;

    return std::any_of (found->second.begin(), found->second.end(), [id] (const Registration& r) { return r.id == id; });
}

// Callbacks may add or remove callbacks, or change settings, while they run. So a snapshot is
// walked instead of the live lists, and an entry removed by an earlier callback is skipped:
// its owner may be gone.
void SettingsManager::runSnapshot (const std::vector<std::pair<juce::String, Registration>>& snapshot)
{
    for (const auto& [key, registration] : snapshot)
        if (isStillRegistered (key, registration.id) && registration.callback != nullptr)
            registration.callback();
}

void SettingsManager::doInitialCallbacksUpdate (Listener* listener)
{
    std::vector<std::pair<juce::String, Registration>> snapshot;

    for (const auto& [key, list] : callbacks)
        for (const auto& registration : list)
            if (registration.listener == listener)
                snapshot.emplace_back (key, registration);

    runSnapshot (snapshot);
}

void SettingsManager::notifyCallbacks (juce::String key)
{
    std::vector<std::pair<juce::String, Registration>> snapshot;

    for (const auto& registration : callbacks[key])
        snapshot.emplace_back (key, registration);

    runSnapshot (snapshot);
}
