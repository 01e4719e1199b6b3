#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace kx
{
/** One running application per user, settings folder and display. The first start claims a name
    in Linux's abstract socket namespace, which the kernel releases when the process ends, so a
    crash leaves nothing stale behind; a later start finds the name taken, knocks, and ends, and
    the first brings its window to the front. The namespace is shared by every user of the
    machine: the name carries the user id, and a knock answered by another user's process counts
    as no answer. */
class SingleInstanceGuard : private juce::Timer
{
public:
    explicit SingleInstanceGuard (const juce::String& name);
    ~SingleInstanceGuard() override;

    bool isFirstInstance() const noexcept { return listener >= 0; }

    /** From a later start: knocks at the first. True when one of this user was there. */
    bool askFirstInstanceToShow() const;

    /** Called on the message thread in the first instance for every later start. */
    std::function<void()> onAnotherStart;

    /** A short name for one application, user, settings folder and display. */
    static juce::String makeName (const juce::String& applicationName, const juce::File& settingsFolder,
                                  const juce::String& display, unsigned int userId = currentUserId());
    static unsigned int currentUserId();

private:
    void timerCallback() override;

    const std::string address;
    int listener = -1;
};
} // namespace kx
