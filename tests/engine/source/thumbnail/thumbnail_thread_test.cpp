/*
 * Checks that the thumbnail thread stops running work and reports it as failed when a newer
 * generation arrives, on a cancel and at its own end. Each request holds one task that counts its
 * start and then waits to be stopped, so the two counters tell what ran and what was given up.
 */
#include "engine/source/playback/frame_list.h"
#include "engine/source/thumbnail/thumbnail_thread.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Video::Thumbnail {
namespace {

using Test::waitUntil;

/// Requests that run until they are stopped.
struct EndlessWork final : IThumbnailRequestCallback {
    PreloadRequest request(uint32_t requestId, uint32_t generation)
    {
        const auto group = makeObject<TaskGroup<FrameList>>(makeObject<FrameList>(std::vector<int64_t>()));
        // The task and the callback point to this object, so it has to outlive the thread; the
        // test declares it first.
        group->appendTask([this](FrameList&, ITaskControl& control) {
            ++started;
            return waitUntil([&] { return control.isStopped(); });
        });
        return {.kind = PreloadRequest::Kind::Prepared,
                .callback = this,
                .taskGroup = group,
                .requestId = requestId,
                .generation = generation};
    }
    void onDone(uint32_t, Cache*) override { ADD_FAILURE() << "stopped work was reported as done"; }
    void onFailed(Cache*) override { ++failed; }

    // Written from the worker while the test reads it, hence atomic.
    std::atomic<int> started = 0;
    std::atomic<int> failed = 0;
};

TEST(ThumbnailThread, RunningWorkIsStoppedByANewGenerationACancelAndTheEnd)
{
    EndlessWork work;
    auto thread = ThumbnailThread::create();
    for (const int generation : {1, 2}) {
        // Both requests have the same id, so it is the generation that makes the second one stop
        // the first.
        ASSERT_TRUE(thread->addRequest(work.request(7, generation)));
        ASSERT_TRUE(waitUntil([&] { return work.started == generation; }));
    }
    EXPECT_EQ(work.failed, 1);

    // Generation 2 is still running, so this request waits. The cancel fails both, from 1 to 3,
    // before it returns, and the waiting one is not started.
    ASSERT_TRUE(thread->addRequest(work.request(8, 1)));
    thread->cancelPending();
    EXPECT_EQ(work.failed, 3);
    EXPECT_EQ(work.started, 2);

    ASSERT_TRUE(thread->addRequest(work.request(9, 1)));
    // Destroying the thread gives up its last request, again with a report.
    thread.reset();
    EXPECT_EQ(work.failed, 4);
}

} // namespace
} // namespace Tollerwyn::Video::Thumbnail
