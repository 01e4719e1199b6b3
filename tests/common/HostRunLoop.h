#pragma once

// The host's run loop as a Linux host gives it to the plug-in's views: the descriptors and timers
// the plug-in registers are served from the host's own loop (here, the test's thread). Needs the
// VST3 SDK's pluginterfaces on the include path.

#include <juce_core/juce_core.h>

#include <pluginterfaces/gui/iplugview.h>

#include <poll.h>

#include <algorithm>
#include <vector>

namespace test_support
{
class HostRunLoop : public Steinberg::Linux::IRunLoop
{
public:
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.handler == handler; }), handlers.end());
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override
    {
        timers.push_back ({ handler, (int) milliseconds, juce::Time::getMillisecondCounter() });
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; }), timers.end());
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
    Steinberg::uint32 PLUGIN_API release() override { return 1000; }

    size_t registeredDescriptors() const { return handlers.size(); }
    size_t registrations() const { return handlers.size() + timers.size(); }

    /** Serves readable descriptors and due timers for about `milliseconds`. */
    void run (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            std::vector<pollfd> fds;
            for (auto& h : handlers)
                fds.push_back ({ h.fd, POLLIN, 0 });
            ::poll (fds.data(), fds.size(), 5);

            // A callback may register or unregister (itself, or another's): both go over copies,
            // and a timer another callback unregistered meanwhile is not called.
            const auto ready = handlers;
            for (size_t i = 0; i < fds.size() && i < ready.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0 && isRegistered (ready[i].handler))
                    ready[i].handler->onFDIsSet (ready[i].fd);

            const auto due = timers;
            for (auto& t : due)
                if (juce::Time::getMillisecondCounter() - t.last >= (juce::uint32) t.interval && isRegistered (t.handler))
                {
                    for (auto& registered : timers)
                        if (registered.handler == t.handler)
                            registered.last = juce::Time::getMillisecondCounter();
                    t.handler->onTimer();
                }
        }
    }

    /** Runs until `done` holds, for `limitMilliseconds` at most; returns whether it held. */
    template <typename Condition>
    bool runUntil (Condition&& done, int limitMilliseconds = 8000)
    {
        for (int waited = 0; waited < limitMilliseconds; waited += 50)
        {
            if (done())
                return true;
            run (50);
        }
        return done();
    }

private:
    struct Registration
    {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        int interval;
        juce::uint32 last;
    };

    bool isRegistered (Steinberg::Linux::IEventHandler* handler) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [handler] (auto& h) { return h.handler == handler; });
    }
    bool isRegistered (Steinberg::Linux::ITimerHandler* handler) const
    {
        return std::any_of (timers.begin(), timers.end(), [handler] (auto& t) { return t.handler == handler; });
    }

    std::vector<Registration> handlers;
    std::vector<Timer> timers;
};
} // namespace test_support
