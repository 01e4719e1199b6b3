#pragma once

#include "KX_core/news/WebsiteNewsGetter.h"

#include <functional>
#include <memory>

/** The news indicator's bookkeeping: a delayed check of the processor's news getter and the
    version the user has seen, kept in the settings store. Message thread only. */
class WebsiteNewsManager
{
public:
    explicit WebsiteNewsManager (WebsiteNewsGetter* getter) : newsGetter (getter) {}

    /** Checks once, 500 ms later; a manager destroyed meanwhile is not touched. */
    static void checkWebsiteNewsAsync (std::shared_ptr<WebsiteNewsManager>& manager);

    /** Runs the check now, waiting at most newsWaitMilliseconds for the getter's record: the first
        record only stores its version; a later one newer than the stored version shows the
        indicator. */
    void checkWebsiteNews();

    /** After the user visited the products page: stores the version seen and hides the indicator. */
    void setWebsiteNewsChecked();

    std::function<void (bool)> setNotificationDotsVisible = [] (bool) {};
    double latestVersion = 1.0;
    static constexpr int newsWaitMilliseconds = 2000;
    WebsiteNewsGetter* newsGetter = nullptr;
};
