/*
 * Pins down a one-slot queue: a push while a message waits returns false and drops the newcomer,
 * and a pop frees the slot. The archive keeps messages separately.
 */
#include <gtest/gtest.h>

#include "KX_core/logging/Logger.h"

TEST (KxLogger, QueueHoldsExactlyOneMessage)
{
    kx::Logger logger;
    auto& queue = logger.getMessageQueue();
    juce::String out;

    EXPECT_FALSE (queue.pop (out));
    EXPECT_TRUE (queue.push ("first"));
    EXPECT_FALSE (queue.push ("second"));
    EXPECT_TRUE (queue.pop (out));
    EXPECT_EQ (out, "first");
    EXPECT_TRUE (queue.push ("third"));
    EXPECT_TRUE (queue.pop (out));
    EXPECT_EQ (out, "third");

    logger.addMessageToArchive ("kept");
    EXPECT_EQ (logger.getArchive(), juce::StringArray ("kept"));
}
