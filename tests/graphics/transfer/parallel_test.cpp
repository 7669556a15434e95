/*
 * Checks that splitting picture work over threads changes neither the pixels nor the errors that a
 * caller sees. An executor runs the numbered items of a job, a barrier holds threads in step,
 * ParallelTransfer cuts a conversion into bands for an executor, and the last tests convert or
 * copy whole frames. FunctionJob supplies items that count their runs or throw, while IdleExecutor
 * does no work, which exposes how a job was cut and leaves the work to the caller.
 */
#include "base/system_info.h"
#include "core/source/common/frame_lock.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/sample_timing.h"
#include "graphics/transfer/barrier.h"
#include "graphics/transfer/frame_from_sample.h"
#include "graphics/transfer/frame_transfer_job.h"
#include "tests/support/picture_image.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace Tollerwyn::Test {
namespace {

using namespace Video;
using enum PixelRow;

struct FunctionJob final : ParallelJob {
    FunctionJob(int32_t count, std::function<bool(uint32_t)> item) : items(count), item(std::move(item)) {}
    bool run(uint32_t index) override { return item(index); }
    int32_t count() const override { return items; }

    int32_t items;
    std::function<bool(uint32_t)> item;
};

/// Notes the size of a job, and declines it.
struct IdleExecutor final : Implements<IParallelExecutor> {
    Result execute(ParallelJob& job) override
    {
        items = job.count();
        return Result::False;
    }
    // Stays -1 until a job arrives, since a real count starts at 0.
    int32_t items = -1;
};

TEST(ParallelExecutor, RunsEachItemOnceForTwoCallers)
{
    // The first life destroys an executor that never had a job, and later ones begin with an empty
    // job, which must answer Ok too.
    for (int life = 0; life < 30; ++life) {
        const IPtr<IParallelExecutor> executor = createParallelExecutor();
        const auto call = [&] {
            for (int count = 0; count < life; ++count) {
                std::vector<int> runs(count);
                FunctionJob job(count, [&](uint32_t index) { return ++runs.at(index) > 1; });
                EXPECT_EQ(executor->execute(job), Result::Ok);
                EXPECT_EQ(runs, std::vector<int>(count, 1));
            }
        };
        // Declared after the executor and the lambda, so it is joined before either goes away.
        const std::jthread other(call);
        call();
    }
}

TEST(ParallelExecutor, UsesAllParticipantsAndOutlivesTheirExceptions)
{
    const IPtr<IParallelExecutor> executor = createParallelExecutor();
    const int participants = std::min<int>(4, ProcessorInfo().systemCount);
    // The second round uses the same executor, so a worker lost to an exception in the first would
    // leave too few participants.
    for (int round = 0; round < 2; ++round) {
        std::atomic<int> started = 0;
        // No item passes the wait until enough have begun, so with four participants four must be
        // under way at once. Then they all throw, and the count of 9 shows that a failed item does
        // not keep the rest from running.
        FunctionJob job(9, [&](uint32_t) -> bool {
            ++started;
            EXPECT_TRUE(waitUntil([&] { return started >= participants; }));
            throw std::runtime_error("item");
        });
        EXPECT_THROW(executor->execute(job), std::runtime_error);
        EXPECT_EQ(started, 9);
    }
}

TEST(SemaphoreBarrier, KeepsThreadsInStep)
{
    for (const SpinTime spin : {SpinTime{}, SpinTime{1000, 50'000, 5000}, kSpinForever}) {
        SemaphoreBarrier barrier(3, spin);
        std::atomic<int> arrivals = 0;
        const auto party = [&] {
            for (int round = 1; round <= 20; ++round) {
                ++arrivals;
                barrier.wait();
                // The other two may have arrived for the next round already, but this thread has
                // not. After round 1 arrivals is therefore 3, 4 or 5, and the division gives 1 for
                // each.
                EXPECT_EQ(arrivals / 3, round);
            }
        };
        const std::jthread second(party), third(party);
        party();
    }
}

TEST(ParallelTransfer, CutsLargePicturesIntoBands)
{
    // The counts fit one band for each full 120 rows, and at least one: 1100 rows give 9 and 100
    // give 1. A single extra column takes the 480 rows from one piece to four bands.
    const std::pair<Size, int> cases[] = {
        {{640, 480}, 1}, {{641, 480}, 4}, {{1920, 1100}, 9}, {{512, 1024}, 8}, {{4096, 100}, 1}};
    for (const auto& [size, bands] : cases) {
        IdleExecutor executor;
        const Picture source(Bgra, size);
        Picture destination(Bgra, size);
        // Source and destination start with the same fill, so only a changed last byte can show
        // that the copy reached the end.
        destination.bytes[0].back() = 0;
        EXPECT_EQ(ParallelTransfer::runInBands({Bgra, {}, Bgra}, executor, source.planes(), destination.planes()),
                  ResultCode::Ok);
        EXPECT_EQ(executor.items, bands) << size.width;
        EXPECT_EQ(destination.bytes[0].back(), Picture::kUntouched) << "a declined job is still to be done";
    }
}

TEST(ParallelTransfer, UsesTheDefaultExecutorAndReportsFailures)
{
    const auto executor = makeObject<IdleExecutor>();
    const Picture source(Nv12, {1280, 720}), destination(Uyvy, {1280, 720});
    ParallelTransfer::setDefaultExecutor(executor);
    EXPECT_FALSE(ParallelTransfer::select({Nv12, {}, Planar420}));
    // The planes are Uyvy, not Bgra. The error must come back even though the executor declined
    // the six bands.
    EXPECT_EQ(ParallelTransfer::select({Nv12, {}, Bgra})(source.planes(), destination.planes()),
              ResultCode::ElementSizeMismatch);
    // Resetting to -1 lets the last check prove that neither of the later calls got to this
    // executor.
    EXPECT_EQ(std::exchange(executor->items, -1), 6);
    EXPECT_EQ(ParallelTransfer::select({Nv12, {}, Uyvy})({}, destination.planes()), ResultCode::BadParameters);

    ParallelTransfer::setDefaultExecutor(nullptr);
    EXPECT_EQ(ParallelTransfer::select({Nv12, {}, Uyvy})(source.planes(), destination.planes()), ResultCode::Ok);
    EXPECT_EQ(executor->items, -1);
}

TEST(ParallelTransfer, BandsAndSlicesEqualOnePiece)
{
    struct Case {
        PixelRow from;
        Size fromSize;
        PixelRow to;
        Size toSize;
    };
    // Three cases change the height, so rows do not pair off one to one where a band ends: 720
    // rows against 241 are about 2.99 for each.
    const Case cases[] = {
        {Nv12, {1920, 1100}, Bgra, {1920, 1100}},    {Bgra, {4096, 100}, Nv12, {4096, 100}},
        {Nv12, {1280, 720}, Bgra, {1280, 241}},      {Bgra, {700, 481}, Nv12, {700, 300}},
        {Planar420, {1281, 721}, Uyvy, {1280, 800}}, {Uyvy, {1281, 500}, Bgra, {1281, 500}},
        {P216, {1280, 250}, V210, {1280, 250}},      {Bgra, {32000, 10}, Rgba, {32000, 10}},
    };
    const IPtr<IParallelExecutor> executor = createParallelExecutor();
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        PictureImage source(Picture::noise(c.from, c.fromSize)), sliced({c.to, c.toSize});
        const Picture whole(c.to, c.toSize), banded(c.to, c.toSize);
        const MemPlaneTransfer::Params params = MemPlaneTransfer::paramsFor(source, sliced);
        ASSERT_EQ(MemPlaneTransfer::select(params)(source.picture.planes(), whole.planes()), ResultCode::Ok);
        EXPECT_EQ(ParallelTransfer::select(params, executor)(source.picture.planes(), banded.planes()), ResultCode::Ok);
        EXPECT_TRUE(convertFrame(source, sliced, *executor));
        EXPECT_TRUE(banded.bytes == whole.bytes);
        EXPECT_TRUE(sliced.picture.bytes == whole.bytes);
    }
}

TEST(FrameTransferJob, ConvertsTheApertureAndReportsFailures)
{
    EXPECT_EQ(FrameTransferJob::create({480, 500})->count(), 1);
    FrameTransferJob job({512, 500});
    EXPECT_EQ(job.count(), 16);

    PictureImage source(Picture::noise(Bgra, {8, 8})), destination({Bgra, {2, 2}}), planar({Planar420, {8, 8}}),
        deep({P016, {8, 8}});
    EXPECT_EQ(job.prepare(nullptr, &destination), Result::False);
    EXPECT_EQ(job.prepare(&deep, &planar), Result::False);
    // This pair passes prepare() and fails only when run, so a caller has to ask hasFailed() too.
    EXPECT_EQ(job.prepare(&source, &planar), Result::Ok);
    runJob(job, nullptr);
    EXPECT_TRUE(job.hasFailed());

    source.aperture = {3, 5, 2, 2};
    // Preparing the same job again must clear the failure of the run before.
    EXPECT_EQ(job.prepare(&source, &destination), Result::Ok);
    runJob(job, nullptr);
    EXPECT_FALSE(job.hasFailed());
    // A row of two Bgra pixels takes 8 bytes, so byte 12 begins pixel 1 of row 1. From the
    // aperture's corner at (3, 5) that is source pixel (4, 6).
    EXPECT_EQ(destination.picture.bytes[0][12], *source.picture.planes()[0].at(4, 6));

    IdleExecutor executor;
    destination.isLockable = false;
    EXPECT_FALSE(convertFrame(source, destination, executor));
    // A failure to lock the destination must not leave the source locked.
    EXPECT_EQ(source.locks, 0);
}

TEST(FrameFromSample, CopiesThePictureWithHowItIsShown)
{
    const auto source = makeObject<PictureImage>(Picture::noise(Nv12, {22, 6}));
    source->aperture = {2, 2, 16, 4};
    source->colors.range = ColorRange::Full;
    const auto sample = makeImageFrameForSource(createSampleTiming(7, 6, 1, true).get(), source.get());

    const auto frame = frameFromSample(sample.get());
    const auto copy = getSampleMemoryBuffer(frame.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(timesOf(frame.get()).presentationTime, 7);
    EXPECT_EQ(copy->displayInfo().aperture, source->aperture);
    EXPECT_EQ(copy->colorCodes(), source->colors);
    // The copy holds the full 22 by 6 picture, not just the aperture. Rows are compared singly,
    // because the two pictures may differ in bytes per row.
    const Graphics::MemPlaneList from = source->picture.planes();
    const Graphics::MemPlaneList to = makeMemPlaneList(*copy, Graphics::PlaneAccess::Read);
    for (uint32_t i = 0; i < from.count; ++i) {
        EXPECT_NE(to[i].data, from[i].data);
        for (int32_t y = 0; y < from[i].height; ++y)
            EXPECT_TRUE(std::equal(from[i].row(y), from[i].at(from[i].width, y), to[i].row(y))) << i << " " << y;
    }

    EXPECT_EQ(source->locks, 0);
    source->isLockable = false;
    EXPECT_FALSE(frameFromSample(sample.get()));
}

} // namespace
} // namespace Tollerwyn::Test
