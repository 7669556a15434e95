#include "base/thread.h"
#include "base/thread_factory.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace Tollerwyn::Base::Thread {
namespace {

/// While it lives, new threads ask for a stack that is larger than the address space.
class ImpossibleStacks {
public:
    ImpossibleStacks()
    {
        pthread_getattr_default_np(&usual_);
        pthread_attr_t impossible;
        pthread_attr_init(&impossible);
        pthread_attr_setstacksize(&impossible, size_t{1} << 60);
        pthread_setattr_default_np(&impossible);
        pthread_attr_destroy(&impossible);
    }

    ~ImpossibleStacks()
    {
        pthread_setattr_default_np(&usual_);
        pthread_attr_destroy(&usual_);
    }

private:
    pthread_attr_t usual_;
};

TEST(FThread, ReportsThatTheSystemRefusedItAndCanBeStartedLater)
{
    struct Answering final : FThread {
        uint32_t run() override { return 7; }
    } thread;
    {
        const ImpossibleStacks refusal;
        EXPECT_FALSE(thread.start());
        EXPECT_FALSE(ThreadFactory::createThread("Refused", [] {}));
    }
    EXPECT_EQ(thread.state(), ThreadState::NotStarted);
    EXPECT_TRUE(thread.waitForEnd());

    ASSERT_TRUE(thread.start() && thread.waitForEnd());
    EXPECT_EQ(thread.exitCode(), 7u);
}

} // namespace
} // namespace Tollerwyn::Base::Thread
