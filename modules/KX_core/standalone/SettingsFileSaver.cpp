#include "KX_core/standalone/SettingsFileSaver.h"

#include "KX_core/settings/FileKind.h"
#include "KX_core/settings/SettingsManager.h"

namespace kx
{
SettingsFileSaver::SettingsFileSaver (CheckedPropertiesFile& fileToSave, int delayMilliseconds)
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

bool SettingsFileSaver::saveNow()
{
    if (file.saveIfNeeded())
        return true;

    auto reason = describeWhyNotWritable (file.getFile());

    if (reason.isEmpty())
        reason = "it could not be written (is the disk full?)";

    if (auto* settings = SettingsManager::getInstance())
        settings->reportUnwritableFile (file.getFile(), reason);

    return false;
}
} // namespace kx
