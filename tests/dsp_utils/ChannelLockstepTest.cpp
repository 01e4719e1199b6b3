/*
 * Checks the rule that lets two channels be processed as one while their samples are
 * bit-identical. A restart puts them in step; the first block that breaks the rule calls the
 * hand-over once, and sharing ends until the next restart.
 */
#include <gtest/gtest.h>

#include "dsp_utils/ChannelLockstep.h"

#include <array>
#include <cmath>

TEST (ChannelLockstep, SharesOnlyBitIdenticalPairsAndHandsOverOnceWhenTheyPart)
{
    // The copy has its own storage, so the pair must be recognised by content and not by equal
    // pointers.
    const std::array<float, 4> a { 0.1f, -0.2f, 0.3f, 0.0f }, same = a;
    // A comparison with == would take the two zeros for equal and go on sharing.
    const std::array<float, 4> other { 0.1f, -0.2f, 0.3f, -0.0f }; // -0 is not the same bits as +0
    const float* equal[] { a.data(), same.data() };
    const float* differing[] { a.data(), other.data() };

    struct Step
    {
        const float* const* channels;
        int numChannels;
        bool expectShared;
        // A running total since the lockstep was created, not a count per step: it stays at 1
        // after the channels have parted.
        int expectHandOvers;
    };

    // Not in step before the first restart; then equal pairs share until a block parts them.
    for (const auto& steps : { std::array<Step, 3> { Step { equal, 2, true, 0 }, Step { differing, 2, false, 1 }, Step { equal, 2, false, 1 } },
                               std::array<Step, 3> { Step { equal, 2, true, 0 }, Step { equal, 1, false, 1 }, Step { equal, 2, false, 1 } },
                               std::array<Step, 3> { Step { equal, 2, true, 0 }, Step { equal, 2, true, 0 }, Step { equal, 3, false, 1 } } })
    {
        dsputils::ChannelLockstep lockstep;
        int handOvers = 0;
        // Nothing was shared yet, so there is no state to hand over and the callback stays silent.
        EXPECT_FALSE (lockstep.takeBlockAsOne (equal, 2, 4, [&] { ++handOvers; })) << "unprepared";
        EXPECT_EQ (handOvers, 0);

        lockstep.restart();
        for (const auto& step : steps)
        {
            EXPECT_EQ (lockstep.takeBlockAsOne (step.channels, step.numChannels, 4, [&] { ++handOvers; }), step.expectShared);
            EXPECT_EQ (handOvers, step.expectHandOvers);
        }

        lockstep.restart();
        EXPECT_TRUE (lockstep.takeBlockAsOne (equal, 2, 4, [&] { ++handOvers; })) << "a restart shares again";
    }

    dsputils::ChannelLockstep refused;
    refused.setAllowed (false);
    refused.restart();
    int handOvers = 0;
    EXPECT_FALSE (refused.takeBlockAsOne (equal, 2, 4, [&] { ++handOvers; }));
    EXPECT_EQ (handOvers, 1) << "a refused shortcut leaves channel 1 its own state at once";
    EXPECT_FALSE (refused.isInStep());
}
