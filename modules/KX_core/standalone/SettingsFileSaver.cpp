#include "KX_core/standalone/SettingsFileSaver.h"

#include "KX_core/settings/FileKind.h"
#include "KX_core/settings/SettingsManager.h"
#include "atomic_file/AtomicFileWriter.h"

namespace kx
{
SettingsFileSaver::SettingsFileSaver (juce::PropertiesFile& fileToSave, int delayMilliseconds)
    : file (fileToSave), delay (delayMilliseconds)
{
    file.addChangeListener (this);
}

SettingsFileSaver::~SettingsFileSaver()
{
    file.removeChangeListener (this);
}

void SettingsFileSaver::timerCallback()
{
    stopTimer();
    saveNow();
}

juce::Result SettingsFileSaver::writeIfNeeded()
{
    const juce::ScopedLock lock (file.getLock());

    if (! file.needsToBeSaved())
        return juce::Result::ok();

    // JUCE's own layout, so any reader of it reads the file; every value is an attribute, so no
    // value is parsed on the way out.
    juce::XmlElement document ("PROPERTIES");
    const auto& properties = file.getAllProperties();

    for (int i = 0; i < properties.size(); ++i)
    {
        auto* value = document.createNewChildElement ("VALUE");
        value->setAttribute ("name", properties.getAllKeys()[i]);
        value->setAttribute ("val", properties.getAllValues()[i]);
    }

    file.getFile().getParentDirectory().createDirectory();
    const auto written = replaceFileAtomically (file.getFile(), document.toString());

    if (written.wasOk())
        file.setNeedsToBeSaved (false);

    return written;
}

bool SettingsFileSaver::saveNow()
{
    const auto written = writeIfNeeded();

    if (written.wasOk())
        return true;

    auto reason = describeWhyNotWritable (file.getFile());

    if (reason.isEmpty())
        reason = written.getErrorMessage();

    if (auto* settings = SettingsManager::getInstance())
        settings->reportUnwritableFile (file.getFile(), reason);

    return false;
}
} // namespace kx
