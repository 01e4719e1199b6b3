#include "KX_core/recorder/TakeFileLock.h"

#include <gtest/gtest.h>

using Outcome = TakeFileLock::Outcome;

TEST (TakeFileLock, OneHolderAtATimeUntilItLetsGoOrTheFileIsReplaced)
{
    const auto folder = juce::File::createTempFile ("take-lock");
    ASSERT_TRUE (folder.createDirectory());
    const auto take = folder.getChildFile ("TmpRec.wav");

    TakeFileLock first, second;
    EXPECT_EQ (first.acquire (take, false), Outcome::missing);
    EXPECT_FALSE (take.exists()) << "nothing is made unless asked";

    EXPECT_EQ (first.acquire (take, true), Outcome::held);
    EXPECT_TRUE (take.existsAsFile());
    EXPECT_EQ (first.acquire (take, false), Outcome::held) << "a holder keeps its hold";
    EXPECT_EQ (second.acquire (take, true), Outcome::heldElsewhere);
    EXPECT_FALSE (second.isHeld());

    first.release();
    EXPECT_EQ (second.acquire (take, false), Outcome::held);
    EXPECT_EQ (first.acquire (take, false), Outcome::heldElsewhere);

    // The holder's take is saved and deleted, and a new one is made under the same name: the
    // old hold is on a file that is gone, so the new file can be taken.
    ASSERT_TRUE (take.deleteFile());
    ASSERT_TRUE (take.create());
    EXPECT_EQ (first.acquire (take, false), Outcome::held);
    EXPECT_EQ (second.acquire (take, false), Outcome::heldElsewhere);

    // Never through a link put in the take's place.
    first.release();
    second.release();
    ASSERT_TRUE (take.deleteFile());
    const auto elsewhere = folder.getChildFile ("elsewhere.wav");
    ASSERT_TRUE (elsewhere.create());
    ASSERT_TRUE (elsewhere.createSymbolicLink (take, true));
    EXPECT_EQ (first.acquire (take, true), Outcome::unavailable);

    folder.deleteRecursively();
}
