#pragma once

#include <juce_core/juce_core.h>

#include <future>

/** Holds the address of the maker's news file and the future result of fetching it. Building and
    destroying it never touch the network. */
class WebsiteNewsGetter
{
public:
    explicit WebsiteNewsGetter (juce::String newsAddress) : address (std::move (newsAddress)) {}

    const juce::String& getAddress() const noexcept { return address; }
    bool hasResult() const noexcept { return result.valid(); }

private:
    juce::String address;
    std::shared_future<juce::String> result;

    JUCE_DECLARE_NON_COPYABLE (WebsiteNewsGetter)
};
