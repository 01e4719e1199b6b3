#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

namespace kx
{
/** One running application per user, settings folder and display. The first start holds a lock
    on a file and listens on a socket beside it, both in a folder only this user can create
    anything in (the user's runtime folder, or one of our own of mode 0700), so no other user can
    take the name first. The kernel lets go of the lock when the process ends, so a crash leaves
    nothing that stops the next start: the lock's new holder replaces the socket it left. A later
    start finds the lock taken, knocks, and ends when the first answers; the first brings its
    window to the front. The knock is bounded in time: a first instance that hangs, or anything
    else that never accepts or never answers, lets the later start go on. Without a folder that
    can be trusted there is no guard: every start goes on. */
class SingleInstanceGuard : private juce::Timer
{
public:
    /** How long a later start waits for the first to answer. */
    static constexpr int knockTimeoutMs = 2000;

    explicit SingleInstanceGuard (const juce::String& name, std::optional<juce::File> folder = privateRuntimeFolder());
    ~SingleInstanceGuard() override;

    /** True for the first start, and for every start when there is no guard. */
    bool isFirstInstance() const noexcept { return first; }

    /** From a later start: knocks at the first and waits knockTimeoutMs at most for its answer.
        True when one of this user answered. */
    bool askFirstInstanceToShow() const;

    /** Called on the message thread in the first instance for every later start. */
    std::function<void()> onAnotherStart;

    /** A short name for one application, user, settings folder and display. */
    static juce::String makeName (const juce::String& applicationName, const juce::File& settingsFolder,
                                  const juce::String& display, unsigned int userId = currentUserId());
    static unsigned int currentUserId();

    /** $XDG_RUNTIME_DIR when it is a private folder of this user, else a folder of our own in the
        temporary folder, made with mode 0700; nothing when no private one can be had. */
    static std::optional<juce::File> privateRuntimeFolder();

    /** A real folder (not a link to one) owned by this user, that nobody else may enter. */
    static bool isPrivateFolder (const juce::File& folder);

    /** The socket's path: the one a first instance of this name listens on. */
    juce::String getSocketPath() const { return socketPath; }

private:
    void timerCallback() override;

    juce::String socketPath;
    int lock = -1, listener = -1;
    bool first = true;
};
} // namespace kx
