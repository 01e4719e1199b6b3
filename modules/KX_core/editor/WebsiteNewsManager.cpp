#include "KX_core/editor/WebsiteNewsManager.h"

#include "KX_core/settings/SettingsManager.h"

#include <juce_events/juce_events.h>

void WebsiteNewsManager::checkWebsiteNewsAsync (std::shared_ptr<WebsiteNewsManager>& manager)
{
    std::weak_ptr<WebsiteNewsManager> weak = manager;
    juce::Timer::callAfterDelay (500, [weak]
                                 {
                                     if (auto strong = weak.lock())
                                         strong->checkWebsiteNews();
                                 });
}

void WebsiteNewsManager::checkWebsiteNews()
{
    // Nothing in this system fetches the news record, so there is never a result to show.
    if (newsGetter == nullptr || ! newsGetter->hasResult())
        return;
}

void WebsiteNewsManager::setWebsiteNewsChecked()
{
    if (auto* settings = SettingsManager::getInstance())
        settings->setIntSetting (LAST_STORE_VERSION_CHECKED, (int) latestVersion);

    setNotificationDotsVisible (false);
}
