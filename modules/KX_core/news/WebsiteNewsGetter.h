#pragma once

#include <juce_core/juce_core.h>

#include <future>
#include <memory>

namespace WebsiteNews
{
/** What the maker's news record announces: a version number and where to read about it. */
struct WebsiteState
{
    int version = 0;
    juce::URL url;
};

/** One news record as it arrives; a record without a state carries no news. */
struct WebsiteNewsInfo
{
    std::unique_ptr<WebsiteState> state;
};
} // namespace WebsiteNews

/** Holds the address of the maker's news record and the pending result of fetching it. Building
    and destroying it never touch the network, and nothing in this system fetches the record, so
    the result stays empty unless one is handed in. Message thread only. */
class WebsiteNewsGetter
{
public:
    using Record = std::unique_ptr<WebsiteNews::WebsiteNewsInfo>;

    explicit WebsiteNewsGetter (juce::String newsAddress) : address (std::move (newsAddress)) {}

    const juce::String& getAddress() const noexcept { return address; }
    bool hasResult() const noexcept { return result.valid(); }

    /** Hands in the result a fetch will deliver. */
    void setPendingResult (std::future<Record> pending) { result = std::move (pending); }

    /** The record, taken so a second call finds none; nothing at once without a pending result,
        and nothing when the result is not ready within timeoutMs (it stays pending then). */
    Record getWebsiteNews (int timeoutMs)
    {
        if (! result.valid())
            return {};

        if (result.wait_for (std::chrono::milliseconds (juce::jmax (0, timeoutMs))) != std::future_status::ready)
            return {};

        return result.get();
    }

private:
    juce::String address;
    std::future<Record> result;

    JUCE_DECLARE_NON_COPYABLE (WebsiteNewsGetter)
};
