#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "KX_core/settings/SettingsKeys.h"

// The user's application-wide settings: one XML file per user, whose root element carries one
// attribute per key. The file is read once, on first use, and rewritten in full on every change.
// Message thread only.
//
// Saving is atomic (a temporary file beside the target, then a rename), so a crash or a full disk
// never leaves a half-written file. A file that cannot be parsed is left untouched on disk; the
// store then serves defaults and saves nothing for the rest of the session, and says so in the
// log, so the user's file can still be repaired.
class SettingsManager : public juce::DeletedAtShutdown
{
public:
    // Identity of a callback's owner; the store never calls through it.
    class Listener
    {
    public:
        virtual ~Listener() = default;
    };

    SettingsManager();
    ~SettingsManager() override;

    /** A larger file is not read (nor ever written over): ours holds a few hundred bytes. */
    static constexpr size_t maximumFileBytes = 1024u * 1024u;

    JUCE_DECLARE_SINGLETON (SettingsManager, false)

    // Where the settings file lives: the user's application-data folder, then the maker's and the
    // product's folders.
    static juce::File getDefaultSettingsFile();

    juce::String getStringSettingFor (const juce::String& key) const;
    /** 0 when the key is missing or its text is not a whole number an int holds. */
    int getIntSettingFor (const juce::String& key) const;
    /** 0 when the key is missing or its text is not a finite number. */
    double getDoubleSettingFor (const juce::String& key) const;
    // True when the first non-blank character is 1, t, T, y or Y.
    bool getBoolSettingFor (const juce::String& key) const;
    bool settingExists (const juce::String& key) const;

    // Store the value, save the file, then run the key's callbacks (also when the value is
    // unchanged).
    void setStringSetting (const juce::String& key, const juce::String& value);
    void setIntSetting (const juce::String& key, int value);
    void setDoubleSetting (const juce::String& key, double value);
    void setBoolSetting (const juce::String& key, bool value);

    // Removes the key and saves; runs no callback. A missing key changes nothing.
    void removeSetting (const juce::String& key);

    void addOnSettingsChangeCallback (Listener* listener, const juce::String& key, std::function<void()> callback);
    void removeCallbacks (Listener* listener);
    // Runs every callback of the listener, keys in ascending order.
    void doInitialCallbacksUpdate (Listener* listener);
    void notifyCallbacks (juce::String key);

    juce::File getSettingsFile() const { return settingsFile; }
    // False when the file could not be parsed at start-up: the store is then read-only.
    bool isUsable() const { return ! hasXmlError; }
    /** Why the file could not be read ("it is nested deeper than 64 levels"); empty when usable. */
    juce::String getLoadError() const { return hasXmlError ? loadError : juce::String(); }
    // The outcome of the last save; a failure is also written to the log.
    juce::Result getLastSaveResult() const { return lastSaveResult; }

    // Why changes to the user's settings are not kept, in words for the user naming the file:
    // this store's file could not be read at start-up, or its last save failed, or another
    // settings file of the product was reported unwritable. Empty while everything is saved.
    juce::String describeSaveProblem() const;
    // describeSaveProblem the first time it says something in this session (for a notice over
    // the editor), empty after that: the settings page keeps saying it.
    juce::String takeSaveProblemToAnnounce();
    // Another settings file of the product (the standalone's own) that cannot be written.
    void reportUnwritableFile (const juce::File& file, const juce::String& reason);

private:
    struct Registration
    {
        Listener* listener = nullptr;
        std::function<void()> callback;
        std::uint64_t id = 0;
    };

    using CallbackList = std::vector<Registration>;

    void loadOrCreate();
    // Serves defaults and saves nothing this session: the file is left as it is.
    void refuseFile (const juce::String& reason);
    bool canChange (const juce::String& key, const char* action) const;
    // Value: juce::String, int or double, in XmlElement's textual forms.
    template <typename Value>
    void store (const juce::String& key, Value value);
    void save();
    void runSnapshot (const std::vector<std::pair<juce::String, Registration>>& snapshot);
    bool isStillRegistered (const juce::String& key, std::uint64_t id) const;

    juce::File settingsFile;
    std::unique_ptr<juce::XmlElement> xml;
    std::map<juce::String, CallbackList> callbacks;
    bool hasXmlError = false;

    juce::String loadError;
    juce::Result lastSaveResult = juce::Result::ok();
    bool hasUnsavedChanges = false;
    bool saveProblemAnnounced = false;
    std::uint64_t nextRegistrationId = 1;
    juce::StringArray otherFileProblems;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsManager)
};
