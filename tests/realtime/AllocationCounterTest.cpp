// The counter's own behaviour: what it counts, what it tolerates, and that the first offence
// names the function that made it.
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"

#include <memory>
#include <mutex>

using test_support::AllocationCounter;

// Outside an anonymous namespace and never inlined, so the executable exports their names and a
// captured stack shows them.
namespace counter_probe
{
[[gnu::noinline]] int* allocateOnPurpose()
{
    auto* p = new int[17];
    asm volatile ("" : : "r"(p) : "memory");
    return p;
}

[[gnu::noinline]] void lockOnPurpose (std::mutex& m)
{
    m.lock();
    asm volatile ("" : : : "memory");
    m.unlock();
}
} // namespace counter_probe

TEST (AllocationCounterTest, FirstAllocationNamesItsCaller)
{
    AllocationCounter counter;
    std::unique_ptr<int[]> first (counter_probe::allocateOnPurpose());
    std::mutex m;
    counter_probe::lockOnPurpose (m); // a later offence does not replace the first
    counter.pause();

    const auto report = counter.firstOffence();
    EXPECT_EQ (counter.count(), 1);
    EXPECT_EQ (counter.lockCount(), 1);
    EXPECT_NE (report.find ("malloc of 68 bytes"), std::string::npos) << report;
    EXPECT_NE (report.find ("counter_probe::allocateOnPurpose()"), std::string::npos) << report;
    EXPECT_EQ (report.find ("lockOnPurpose"), std::string::npos) << report;
    // The hook itself is left out: the stack starts at the caller of malloc.
    EXPECT_EQ (report.find ("recordOffence"), std::string::npos) << report;
}

TEST (AllocationCounterTest, FirstLockNamesItsCaller)
{
    std::mutex m;
    AllocationCounter counter;
    counter_probe::lockOnPurpose (m);
    counter.pause();

    const auto report = counter.firstOffence();
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (counter.lockCount(), 1);
    EXPECT_NE (report.find ("pthread_mutex_lock"), std::string::npos) << report;
    EXPECT_NE (report.find ("counter_probe::lockOnPurpose"), std::string::npos) << report;
}

TEST (AllocationCounterTest, AllowedMutexesAndToleratedStretchesCountApartButAllocationsStillCount)
{
    std::mutex allowed, other;
    AllocationCounter counter;
    counter.allowLock (allowed.native_handle());

    counter_probe::lockOnPurpose (allowed);
    counter.tolerateLocks (true);
    counter_probe::lockOnPurpose (other);
    std::unique_ptr<int[]> p (counter_probe::allocateOnPurpose());
    counter.tolerateLocks (false);
    counter.pause();

    EXPECT_EQ (counter.lockCount(), 0);
    EXPECT_EQ (counter.toleratedLockCount(), 2);
    EXPECT_EQ (counter.count(), 1);
    EXPECT_NE (counter.firstOffence().find ("allocateOnPurpose"), std::string::npos);
}

TEST (AllocationCounterTest, NothingCountedMeansNoReportAndANewCounterStartsAfresh)
{
    {
        AllocationCounter counter;
        std::unique_ptr<int[]> p (counter_probe::allocateOnPurpose());
    }

    AllocationCounter counter;
    int onTheStack[4] {};
    asm volatile ("" : : "r"(onTheStack) : "memory");
    counter.pause();
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (counter.lockCount(), 0);
    EXPECT_TRUE (counter.firstOffence().empty());
}
