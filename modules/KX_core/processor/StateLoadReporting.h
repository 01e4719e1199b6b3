#pragma once

#include <juce_core/juce_core.h>

namespace kx
{
/** A processor whose state loads can say whether they were taken: the standalone application's
    Load tells the user when a file was refused, which setStateInformation cannot report. */
class StateLoadReporting
{
public:
    virtual ~StateLoadReporting() = default;

    /** Loads a state as setStateInformation does; a failure says why, for the user ("it is not a
        saved state of …"), and a refused state changes nothing. */
    virtual juce::Result loadStateReportingResult (const void* data, int sizeInBytes) = 0;
};
} // namespace kx
