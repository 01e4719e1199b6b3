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
    if (newsGetter == nullptr)
        return;

    const auto news = newsGetter->getWebsiteNews (newsWaitMilliseconds);
    if (news == nullptr || news->state == nullptr)
        return;

    auto* settings = SettingsManager::getInstance();
    if (settings == nullptr)
        return;

    // A later visit to the products page marks this version as seen, also when it is not news.
    const int version = news->state->version;
    latestVersion = version;

    // The first record ever seen is the baseline: no dot for news the user had before.
    if (! settings->settingExists (LAST_STORE_VERSION_CHECKED))
    {
        settings->setIntSetting (LAST_STORE_VERSION_CHECKED, version);
        return;
    }

    // Only news newer than the version the user last looked at lights the dot.
    if (version > settings->getIntSettingFor (LAST_STORE_VERSION_CHECKED))
        setNotificationDotsVisible (true);
}

void WebsiteNewsManager::setWebsiteNewsChecked()
{
    if (auto* settings = SettingsManager::getInstance())
        settings->setIntSetting (LAST_STORE_VERSION_CHECKED, (int) latestVersion);

    setNotificationDotsVisible (false);
}
