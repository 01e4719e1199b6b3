#pragma once

#include "Tonewick_core/gate/GateModeParameters.h"

#include <atomic>

namespace TonewickGemel
{
/**
    The noise gate's settings for each of its two modes, filled from the "GateDev" tree on the
    message thread. The gate loads the record of its current mode (between blocks) through
    getGateModeParameters.
*/
struct GateDevState
{
    /** The seven fields of GateModeParameters, in its order. */
    struct ModeAtomics
    {
        std::atomic<float> releaseMinMs { 12.0f };
        std::atomic<float> releaseMaxMs { 1000.0f };
        std::atomic<float> releaseMinDiffDb { 5.0f };
        std::atomic<float> releaseMaxDiffDb { 16.0f };
        std::atomic<float> holdTimeMs { 12.0f };
        std::atomic<float> maxDepthDb { -22.0f };
        std::atomic<float> ratio { 20.0f };

        /** Field i in GateModeParameters order (0 to 6). */
        std::atomic<float>& field (int i) noexcept
        {
            std::atomic<float>* fields[] { &releaseMinMs, &releaseMaxMs, &releaseMinDiffDb, &releaseMaxDiffDb,
                                           &holdTimeMs, &maxDepthDb, &ratio };
            return *fields[i];
        }

        GateModeParameters load() const noexcept
        {
            return { releaseMinMs.load(), releaseMaxMs.load(), releaseMinDiffDb.load(), releaseMaxDiffDb.load(),
                     holdTimeMs.load(), maxDepthDb.load(), ratio.load() };
        }
    };

    ModeAtomics soft, hard;
};
} // namespace TonewickGemel
