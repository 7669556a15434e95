/*
 * Counts the used heap blocks before and after a thousand short-lived locks, so that memory kept
 * by each lock shows as growth.
 */
#include "base/lock.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace Tollerwyn {
namespace {

int usedHeapBlocks()
{
    int count = 0;
    for (_HEAPINFO block{}; _heapwalk(&block) == _HEAPOK;)
        count += block._useflag == _USEDENTRY;
    return count;
}

// No leak checker runs on this platform.
TEST(FLock, LeavesNothingOnTheHeap)
{
    constexpr int kLocks = 1000;
    const int before = usedHeapBlocks();
    ASSERT_GT(before, 0);
    for (int i = 0; i < kLocks; ++i) {
        FLock lock;
        const FGuard guard(lock);
    }
    // One block left per lock would add 1000, twice what is allowed.
    EXPECT_LT(usedHeapBlocks(), before + kLocks / 2);
}

} // namespace
} // namespace Tollerwyn
