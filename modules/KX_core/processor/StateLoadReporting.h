#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace kx
{
/** A processor whose state loads can say whether they were taken: the standalone application's
    Load tells the user when a file was refused, which setStateInformation cannot report; a state
    a host hands over and the processor refuses is kept until the editor has told the user. */
class StateLoadReporting
{
public:
    virtual ~StateLoadReporting() = default;

    /** Loads a state as setStateInformation does; a failure says why, for the user ("it is not a
        saved state of …"), and a refused state changes nothing. The caller tells the user. */
    virtual juce::Result loadStateReportingResult (const void* data, int sizeInBytes) = 0;

    /** Why the last state a host handed over was refused, the first time this is asked after the
        refusal; empty after that, and when a later state was taken. The editor asks, so a user
        hears once of each refusal, also when the editor opens after the load. Any thread. */
    juce::String takeRefusalToAnnounce()
    {
        const std::lock_guard lock (refusalLock);
        return std::exchange (refusalToAnnounce, {});
    }

protected:
    /** For setStateInformation: what became of a state the host handed over. */
    void noteHostStateLoad (const juce::Result& result)
    {
        const std::lock_guard lock (refusalLock);
        refusalToAnnounce = result.failed() ? result.getErrorMessage() : juce::String();
    }

private:
    std::mutex refusalLock;
    juce::String refusalToAnnounce;
};
} // namespace kx
