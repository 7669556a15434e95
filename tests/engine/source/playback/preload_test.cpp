#include "core/source/common/image_frame.h"
#include "core/source/common/media_attr.h"
#include "engine/source/playback/playback_preload.h"
#include "engine/source/playback/sample_slot_reader.h"
#include "engine/source/playback/video_clock.h"
#include "host/track.h"
#include "host/transport.h"
#include "tests/support/log_journal.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <stdexcept>

namespace Tollerwyn::Video {
namespace {

using Test::waitUntil;

constexpr double kRate = 25;

/// A media whose stream takes as long to decode as the test wants.
class FakeMedia final : public Implements<IVideoStreamHandle, IVideoAccessStream> {
public:
    FakeMedia() { MediaAttr::write(info_, MediaKey::kMediaFrameRate, kRate); }

    IVideoAccessStream* openAccessStream() override { return retained(this); }
    IMediaAttributes* getMediaInfo() override { return info_.get(); }
    Result close() override { return Result::Ok; }
    uint32_t getSerial() override { return 1; }

    Result open(IMediaAttributes* attributes) override
    {
        ++opens;
        return reconfigure(attributes);
    }

    Result reconfigure(IMediaAttributes* attributes) override
    {
        colorCodes = {};
        MediaAttr::getImgColor(attributes, colorCodes);
        return Result::Ok;
    }

    ITaskGroup* createDecodeTaskGroup(ISamplePackageContext* context, bool) const override
    {
        auto group = makeObject<TaskGroup<ISamplePackageContext>>(IPtr(context));
        group->appendTask([this](ISamplePackageContext& wanted, ITaskControl& control) {
            for (SamplePackage& package : wanted.getPackages()) {
                reachedStuckFrame = reachedStuckFrame || package.frameIndex == stuckAt;
                // As a real decode, a stopped task ends at its next sample without decoding it.
                if (!waitUntil([&] { return package.frameIndex != stuckAt || control.isStopped(); }) || fails ||
                    control.isStopped())
                    return false;
                package.frame = makeImageFrame(nullptr, nullptr);
                ++decodes;
                const std::lock_guard lock(mutex);
                decoded.push_back(package.frameIndex);
            }
            return true;
        });
        return group.take();
    }

    bool isInUse()
    {
        addRef();
        return release() > 1;
    }

    int opens = 0;
    ColorCodes colorCodes;
    bool fails = false;
    std::atomic<int64_t> stuckAt = -1;
    mutable std::atomic<bool> reachedStuckFrame = false;
    mutable std::atomic<int> decodes = 0;
    mutable std::mutex mutex;
    mutable std::vector<int64_t> decoded;

    bool hasDecoded(int64_t frame) const
    {
        const std::lock_guard lock(mutex);
        return std::ranges::find(decoded, frame) != decoded.end();
    }

private:
    const IPtr<IMediaAttributes> info_ = createMediaAttributes();
};

/// Lists its clips the other way that a host may: through an enumerator.
class Collection final
    : public Implements<IPlaylistClipCollection, IPlaylistClipEnumerator, IPlaylistClip, IPlaylistClipMedia> {
public:
    explicit Collection(Host::Clip clip) : clip_(std::move(clip)) {}

    IPlaylistClipEnumerator* createClipEnumerator() override
    {
        isListed_ = false;
        return retained(this);
    }
    IPlaylistClip* next() override { return std::exchange(isListed_, true) ? nullptr : this; }
    double getStart() override { return clip_.start; }
    double getLength() override { return clip_.end - clip_.start; }
    double getEnd() override { return clip_.end; }
    double getOffset() override { return clip_.offset; }
    IVideoStreamHandle* getMedia() override { return retained(clip_.media); }

private:
    const Host::Clip clip_;
    bool isListed_ = false;
};

IPtr<Host::Track> trackOf(std::vector<Host::Clip> clips, int32_t layer = 0)
{
    return makeObject<Host::Track>(std::move(clips), layer);
}

TEST(Playlist, LooksUpTheTopmostClipAndSaysHowLongThatHolds)
{
    const auto a = makeObject<FakeMedia>(), b = makeObject<FakeMedia>(), c = makeObject<FakeMedia>();
    PlaylistModel playlist;
    playlist.addSource(makeObject<Collection>(Host::Clip{c, 5, 15, 1})->asUnknown());
    playlist.addSource(trackOf({{a, 0, 2}, {a, 10, 12}}).get());
    playlist.addSource(trackOf({{b, 1, 4}}).get());
    EXPECT_FALSE(playlist.findEntryAt(0).stream);
    playlist.rebuild();

    const struct {
        double time;
        FakeMedia* media;
        int32_t frame;
        double validUntil;
    } cases[] = {{0.039999, a.get(), 0, 0.04}, {0.0399999999, a.get(), 1, 0.08}, {1.5, a.get(), 37, 1.52},
                 {2, b.get(), 25, 2.04},       {3.9995, nullptr, 0, 5},          {4.9995, c.get(), 24, 5},
                 {10, a.get(), 0, 10.04},      {12, c.get(), 200, 12.04},        {15, nullptr, 0, 0}};
    for (const auto& expected : cases) {
        const PlaylistLookupResult found = playlist.findEntryAt(expected.time);
        EXPECT_EQ(found.stream.get(), expected.media) << expected.time;
        EXPECT_EQ(found.frame, expected.frame) << expected.time;
        EXPECT_NEAR(found.validUntil, expected.validUntil, 1e-9) << expected.time;
    }
}

TEST(Playlist, KeepsOneStreamForEachMediaWhileItIsUsed)
{
    const auto media = makeObject<FakeMedia>();
    const auto track = trackOf({{media, 0, 1}, {media, 1, 2}});
    PlaylistModel playlist;
    playlist.addSource(track.get());
    playlist.refreshSource(track.get());
    EXPECT_EQ(media->opens, 1);

    const ColorCodes described{ColorPrimaries::Bt709, ColorTransfer::Bt709, ColorMatrixCode::Bt709}, undescribed;
    EXPECT_TRUE(playlist.setColorDescription(&described));
    EXPECT_FALSE(playlist.setColorDescription(&undescribed));
    EXPECT_EQ(media->colorCodes, described);
    EXPECT_TRUE(playlist.setColorDescription(nullptr));
    EXPECT_EQ(media->colorCodes, undescribed);

    track->setClips({});
    playlist.removeSource(track.get());
    EXPECT_TRUE(playlist.isEmpty() && playlist.findEntryAt(0).stream);
    playlist.rebuild();
    EXPECT_FALSE(media->isInUse());
}

TEST(PreloadStrategies, GrowWithTheDelaysOfTheOutputs)
{
    const struct {
        DelayRange delays;
        PreloadStrategy strategy;
        std::vector<uint32_t> counts;
        uint32_t windowSize;
    } cases[] = {{{}, PreloadStrategy::Locating, {0, 3}, 4},
                 {{}, PreloadStrategy::Playback, {0, 3, 3, 6, 9}, 10},
                 {{}, PreloadStrategy::Scrubbing, {0}, 8},
                 {{0.02, 0.05}, PreloadStrategy::Locating, {0, 3, 5}, 8},
                 {{0.02, 0.05}, PreloadStrategy::Playback, {0, 3, 5, 5, 8, 11}, 13},
                 {{0.1, 0.1}, PreloadStrategy::Locating, {0, 3, 3}, 7},
                 {{-0.1, -0.1}, PreloadStrategy::Locating, {0, 3, 3}, 7}};
    for (const auto& expected : cases) {
        PreloadStrategySet strategies;
        strategies.setDelayRange(expected.delays);
        const PreloadPlan plan = strategies.plan(expected.strategy);
        std::vector<uint32_t> counts;
        for (const SampleRequest& request : plan.requests)
            counts.push_back(request.count);
        EXPECT_EQ(counts, expected.counts);
        EXPECT_EQ(plan.windowSize, expected.windowSize);
    }

    PreloadStrategySet strategies;
    strategies.setFrameRate(kRate);
    for (const double rate : {0.0, -25.0, HUGE_VAL, std::nan("")})
        strategies.setFrameRate(rate);
    EXPECT_EQ(strategies.plan(PreloadStrategy::Locating).requests.front().frameDuration, 1 / kRate);
}

/// From the transport to the reader, with one clip of 100 seconds.
struct Preload : testing::Test {
    /// Counts the tasks on the way to the reader. Not the fixture itself, whose destructor runs before the preload's.
    struct Observer final : IPreloadObserver {
        explicit Observer(Preload& test) : test(test) {}

        void requestQueued(const PreloadTask& task) override
        {
            {
                const std::lock_guard lock(mutex);
                tasks.push_back(&task);
            }
            ++test.pending;
            ++test.queued;
            test.reader.requestQueued(task);
        }
        void requestFinished(const PreloadTask& task) override
        {
            forget(task);
            test.reader.requestDropped(task);
            --test.pending;
        }
        void requestDropped(const PreloadTask& task) override
        {
            forget(task);
            {
                // A reader that waits for the watched place must see its frame coming throughout.
                const std::lock_guard lock(mutex);
                const auto brings = [&](const PreloadTask* other) { return other->covers(watched); };
                if (brings(&task) && std::ranges::none_of(tasks, brings))
                    ++gaps;
            }
            test.reader.requestDropped(task);
            ++dropped;
            --test.pending;
        }
        void forget(const PreloadTask& task)
        {
            const std::lock_guard lock(mutex);
            std::erase(tasks, &task);
        }

        Preload& test;
        std::mutex mutex;
        std::vector<const PreloadTask*> tasks; ///< Those pending.
        std::atomic<double> watched = -1;
        std::atomic<int> gaps = 0;
        std::atomic<int> dropped = 0;
    };

    Preload()
    {
        playlist.addSource(track.get());
        playlist.rebuild();
        preload.setFrameRate(kRate);
        clock->getCore().addListener(&preload);
        preload.replay();
        transport->locate(-1);
        clock->setActive(true);
        // Whether the work before that locate got to decode frames depends on the worker, so tests count from here.
        EXPECT_TRUE(settles());
        setUpDecodes = media->decodes;
    }
    ~Preload() override { clock->getCore().removeListener(&preload); }

    SourceFrame still(uint32_t timeoutMs = IFrameSource::kNoTimeout)
    {
        return reader.read(clock->getCore().now(0), timeoutMs);
    }
    bool has(int frame) { return ring.read((frame + 0.5) / kRate).found; }
    std::future<SourceFrame> readPrerollPictureWhileItsFrameIsComing();
    /// Until the read waits for its frame, or has given up without waiting.
    bool waitsOrHasReturned(const std::future<SourceFrame>& reading)
    {
        return waitUntil([&] { return reader.waitingReads() > 0 || isReady(reading); });
    }
    static bool isReady(const std::future<SourceFrame>& reading)
    {
        return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    bool settles()
    {
        return waitUntil([&] { return pending == 0; });
    }

    const IPtr<FakeMedia> media = makeObject<FakeMedia>();
    const IPtr<Host::Track> track = trackOf({{media, 0, 100}});
    const IPtr<Host::Transport> transport = makeObject<Host::Transport>(Host::Transport::Ticks::Manual);
    const std::unique_ptr<IVideoClock> clock = createVideoClock(createPeriodicValueNotifier(transport, nullptr).get());
    std::atomic<int> pending = 0, queued = 0;
    int setUpDecodes = 0;
    PlaylistModel playlist;
    SampleSlotRing ring;
    SampleSlotReader reader{ring};
    Observer observer{*this};
    PlaybackPreload preload{playlist, ring, clock->getCore(), observer};
};

TEST_F(Preload, AStillWaitsForItsFrameUntilItsTimeIsUpOrTheOutputsStop)
{
    media->stuckAt = 25;
    transport->locate(1);
    EXPECT_FALSE(still(5).found);
    auto stopped = std::async(std::launch::async, [&] { return still().found; });
    reader.setOutputsStopped(true);
    EXPECT_FALSE(stopped.get());

    reader.setOutputsStopped(false);
    auto waiting = std::async(std::launch::async, [&] { return still(); });
    media->stuckAt = -1;
    const SourceFrame frame = waiting.get();
    EXPECT_TRUE(frame.found && frame.frame);
    EXPECT_DOUBLE_EQ(frame.timing.start, 1);
    EXPECT_DOUBLE_EQ(frame.timing.end, 1.04);
}

TEST_F(Preload, ARunningTransportAlsoWaitsForAFrameThatIsComing)
{
    media->stuckAt = 25;
    transport->locate(1);
    ASSERT_TRUE(waitUntil([&] { return media->reachedStuckFrame.load(); }));
    FrameRef running = clock->getCore().now(0);
    running.running = true;
    auto waiting = std::async(std::launch::async, [&] { return reader.read(running, 60000); });
    ASSERT_TRUE(waitsOrHasReturned(waiting));
    EXPECT_FALSE(isReady(waiting)) << "it did not wait";
    media->stuckAt = -1;
    EXPECT_TRUE(waiting.get().frame);
}

TEST_F(Preload, AStartRightAfterALocateWaitsForTheFramesAfterTheStillAndDecodesEachOnce)
{
    // As for a card, which prerolls the frames after the still before it is ticked.
    preload.setOutputDelayRange({0.12, 0.12});
    media->stuckAt = 26;
    transport->locate(1);
    ASSERT_TRUE(waitUntil([&] { return media->reachedStuckFrame.load(); }));
    const int decodesBefore = media->decodes;
    transport->start();
    transport->tick(1, 500);
    // Each of the frames that a preroll asks for next is still coming, whatever has been queued since the start.
    std::vector<std::future<SourceFrame>> preroll;
    for (const int frame : {26, 27, 28}) {
        preroll.push_back(std::async(
            std::launch::async, [&, frame] { return reader.read(clock->getCore().at((frame + 0.5) / kRate), 60000); }));
    }
    ASSERT_TRUE(waitUntil([&] { return reader.waitingReads() + std::ranges::count_if(preroll, isReady) == 3; }));
    EXPECT_EQ(std::ranges::count_if(preroll, isReady), 0) << "they did not wait";
    media->stuckAt = -1;
    for (auto& frame : preroll)
        EXPECT_TRUE(frame.get().frame);
    ASSERT_TRUE(waitUntil([&] { return has(37); }));
    // Frames 26 to 37, each once: the start neither stopped the work for the place nor asked for it again.
    EXPECT_EQ(media->decodes - decodesBefore, 12);
    transport->stop();
    EXPECT_TRUE(settles());
}

/// A card draws its preroll while the transport is stopped at frame 25: here the picture of frame 30, whose decode is
/// stuck at frame 26. Returns when the read waits for it.
std::future<SourceFrame> Preload::readPrerollPictureWhileItsFrameIsComing()
{
    preload.setOutputDelayRange({0.12, 0.12});
    media->stuckAt = 26;
    transport->locate(1);
    EXPECT_TRUE(waitUntil([&] { return media->reachedStuckFrame.load(); }));
    FrameRef preroll = clock->getCore().at(30.5 / kRate);
    preroll.running = true;
    auto waiting = std::async(std::launch::async, [this, preroll] { return reader.read(preroll, 60000); });
    EXPECT_TRUE(waitsOrHasReturned(waiting));
    EXPECT_FALSE(isReady(waiting)) << "it did not wait";
    return waiting;
}

// The card keeps those pictures when play starts there.
TEST_F(Preload, APrerollPictureDrawnBeforeTheStartWaitsThroughItForTheFramesThatPlayAsksForAgain)
{
    auto waiting = readPrerollPictureWhileItsFrameIsComing();
    const int droppedBefore = observer.dropped;
    transport->start();
    transport->tick(1, 500);
    // Play's first requests replace those of the stop, frame 30 among them.
    ASSERT_TRUE(waitUntil([&] { return observer.dropped > droppedBefore; }));
    ASSERT_TRUE(waitsOrHasReturned(waiting));
    EXPECT_FALSE(isReady(waiting)) << "it did not wait through the start";
    media->stuckAt = -1;
    EXPECT_TRUE(waiting.get().frame);
    transport->stop();
    EXPECT_TRUE(settles());
}

// After a locate the preroll is of no use, and the card has the new place's still to show, as in a drag: the read
// returns, even though the new place is the frame that it waits for.
TEST_F(Preload, APrerollPictureDrawnBeforeALocateStopsWaitingAtIt)
{
    auto waiting = readPrerollPictureWhileItsFrameIsComing();
    media->reachedStuckFrame = false;
    media->stuckAt = 30;
    transport->locate(30.5 / kRate);
    ASSERT_TRUE(waitUntil([&] { return media->reachedStuckFrame.load(); }));
    ASSERT_TRUE(waitsOrHasReturned(waiting));
    EXPECT_TRUE(isReady(waiting)) << "it waits for the still of the new place";
    media->stuckAt = -1;
    EXPECT_FALSE(waiting.get().found);
    EXPECT_TRUE(settles());
}

TEST_F(Preload, ALocateStopsTheFramesAfterTheOneBefore)
{
    media->stuckAt = 26;
    transport->locate(1);
    // The first frame, which is not stuck, has been decoded before.
    ASSERT_TRUE(waitUntil([&] { return media->reachedStuckFrame.load(); }));
    transport->locate(2);
    EXPECT_TRUE(still().frame);
    ASSERT_TRUE(settles());
    EXPECT_TRUE(has(53) && !has(54) && !has(26));
}

TEST_F(Preload, ALocateBackToAFrameThatIsBeingDecodedDropsTheWorkForThePlaceBetween)
{
    media->stuckAt = 25;
    transport->locate(1);
    ASSERT_TRUE(waitUntil([&] { return media->reachedStuckFrame.load(); }));
    // The frame under the playhead is decoded to the end, and the frames of 9 s would follow it.
    transport->locate(9);
    transport->locate(1);
    media->stuckAt = -1;
    ASSERT_TRUE(settles());
    EXPECT_TRUE(still(0).frame);
}

TEST_F(Preload, ALocateLeavesTheDecodeOfTheStillToFinishAndAResetStopsIt)
{
    for (const bool resets : {false, true}) {
        preload.restart(false);
        ASSERT_TRUE(settles());
        media->decoded.clear();
        media->reachedStuckFrame = false;
        media->stuckAt = 25;
        transport->locate(1);
        ASSERT_TRUE(waitUntil([&] { return media->reachedStuckFrame.load(); }));
        if (resets)
            preload.reset();
        else
            transport->locate(2);
        media->stuckAt = -1;
        ASSERT_TRUE(settles());
        EXPECT_EQ(media->hasDecoded(25), !resets) << (resets ? "a reset" : "a locate");
    }
}

// A refresh asks again for the still that is queued behind the decode under way: a reader that waits for it must not
// find it gone in between, and give up on it.
TEST_F(Preload, ANewPlanForTheSamePlaceIsQueuedBeforeTheOldIsDropped)
{
    media->stuckAt = 25;
    transport->locate(1);
    ASSERT_TRUE(waitUntil([&] { return media->reachedStuckFrame.load(); }));
    transport->locate(2);
    observer.watched = 2.02;
    clock->refresh();
    media->stuckAt = -1;
    EXPECT_TRUE(settles());
    EXPECT_EQ(observer.gaps, 0);
    EXPECT_TRUE(has(50));
}

TEST_F(Preload, AStillStaysInTheWindowHoweverLateItIsRead)
{
    int frame = 0;
    for (const double rate : {kRate, 120.0}) {
        // The last two spread further than the ring can serve: the one that the outputs' offsets allow with a card
        // behind them, and one that nothing should give.
        for (const DelayRange delays :
             {DelayRange{0, 0.04}, {0.016, 0.016}, {0.03, 0.03}, {0.25, 0.25}, {-0.1, 0}, {-0.5, 0.38}, {-20, 0}}) {
            preload.setFrameRate(rate);
            preload.setOutputDelayRange(delays);
            preload.restart(false);
            transport->locate((frame += 50) / kRate + 0.008);
            ASSERT_TRUE(settles());
            EXPECT_TRUE(still().frame) << delays.smallest << " at " << rate;
        }
    }
}

TEST_F(Preload, PlaybackKeepsNineFramesAheadAndDecodesEachOnce)
{
    transport->locate(0);
    transport->start();
    for (int frame = 0; frame < 20; ++frame) {
        transport->tick(frame / kRate, 500 + frame / kRate);
        ASSERT_TRUE(waitUntil([&] { return has(frame + 9); }));
        EXPECT_TRUE(has(frame) && !has(frame - 1));
    }
    EXPECT_EQ(media->decodes - setUpDecodes, 29);

    // Without a reader it decodes once more at most, and its requests do not pile up.
    const auto repeats = [&] { return waitUntil([&, goal = queued + 3] { return queued >= goal; }); };
    ASSERT_TRUE(repeats());
    transport->tick(50, 550);
    ASSERT_TRUE(repeats());
    EXPECT_EQ(media->decodes - setUpDecodes, 29);
    EXPECT_LE(pending, 2) << "each repeat that is dropped must also end";
    transport->stop();
    EXPECT_TRUE(settles());
}

TEST_F(Preload, AStreamThatFailsCostsOnlyItsOwnFrames)
{
    const auto broken = makeObject<FakeMedia>();
    broken->fails = true;
    playlist.addSource(trackOf({{broken, 1.04, 1.08}}, 1).get());
    playlist.rebuild();
    transport->locate(1);
    ASSERT_TRUE(settles());
    EXPECT_TRUE(ring.read(1.06).found && !ring.read(1.06).frame);
    EXPECT_TRUE(ring.read(1.1).frame);
}

TEST(SampleSlotRing, AFrameThatWasReadOutlivesTheCommitsAfterIt)
{
    SampleSlotRing ring;
    ring.setWindowSize(4);
    std::atomic<bool> done = false;
    std::jthread preload([&] {
        for (int first = 0; first < 2000; ++first) {
            std::vector<SampleSlot> slots;
            for (int frame = first; frame < first + 4; ++frame) {
                const double start = (frame % 8) / kRate;
                slots.push_back({{frame % 8}, makeImageFrame(nullptr, nullptr), {start, start, start + 1 / kRate}});
            }
            ring.commit(std::move(slots));
            ring.resyncRead();
        }
        done = true;
    });
    std::vector<IPtr<IMediaSample>> kept;
    for (int i = 0; !done; ++i) {
        const double time = (i % 8 + 0.5) / kRate;
        const SourceFrame read = ring.read(time);
        EXPECT_TRUE(!read.found || (read.frame && read.timing.holds(time)));
        if (const IPtr<IMediaSample> sample = ring.findSample({i % 8}); sample && kept.size() < 100)
            kept.push_back(sample);
        ring.isUnread();
    }
    preload.join();
    ring.flush();
    // Each was released by the window long ago; any that the ring had freed under the reader would fail here.
    for (const IPtr<IMediaSample>& sample : kept)
        EXPECT_EQ(adopt(sample->getTiming()), nullptr);
}

/// Counts the tasks that ended, however they did.
struct EndCounter final : IPreloadObserver {
    void requestQueued(const PreloadTask&) override {}
    void requestFinished(const PreloadTask&) override { ++count; }
    void requestDropped(const PreloadTask&) override
    {
        ++dropped;
        ++count;
    }
    std::atomic<int> count = 0; ///< Of those finished and those dropped.
    std::atomic<int> dropped = 0;
};

TEST(PreloadWorker, OnlyTheRunningTaskCoversAndAStopDoesNotWaitForIt)
{
    EndCounter ended;
    const auto transport = makeObject<Host::Transport>();
    const auto clock = createVideoClock(createPeriodicValueNotifier(transport, nullptr).get());
    std::atomic<bool> released = false, started = false;
    std::optional<PreloadWorker> worker;
    worker.emplace(
        [&](PreloadTask& task) {
            started = true;
            // As a decoder that is busy with one sample: it sees the stop only when it is let go.
            static_cast<void>(waitUntil([&] { return released.load(); }));
            return !task.control.isStopped();
        },
        ended, clock->getCore());
    const auto frameAt = [](double time) {
        return SampleRequest{.reference = [time] { return FrameRef{.secondPosition = time, .serial = 1}; },
                             .includeCurrent = true,
                             .frameDuration = 1 / kRate};
    };
    worker->submit({frameAt(1), frameAt(2)}, PreloadWorker::Repeat::Never);
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    EXPECT_TRUE(worker->covers(1.01));
    EXPECT_FALSE(worker->covers(2.01)) << "only queued";

    worker->cancel(PreloadWorker::Running::Stop);
    EXPECT_EQ(ended.count, 2) << "the running task is dropped at once";
    EXPECT_FALSE(worker->covers(1.01));
    released = true;
    worker.reset();
    EXPECT_EQ(ended.count, 2) << "and only once";
}

SampleRequest currentFrameAt(double time, uint64_t serial, bool interruptible)
{
    return {.reference = [=] { return FrameRef{.secondPosition = time, .serial = serial}; },
            .includeCurrent = true,
            .interruptible = interruptible,
            .frameDuration = 1 / kRate};
}

// The slot reader draws a still again only for a task that ended by itself: one that a locate, a reset or a cancel
// dropped is told of under the preload's locks, and must say that it was stopped.
TEST(PreloadWorker, ATaskDroppedByACallIsStoppedAndOneThatFailsIsNot)
{
    const auto transport = makeObject<Host::Transport>();
    const auto clock = createVideoClock(createPeriodicValueNotifier(transport, nullptr).get());
    struct Drops final : IPreloadObserver {
        void requestQueued(const PreloadTask&) override {}
        void requestFinished(const PreloadTask&) override {}
        void requestDropped(const PreloadTask& task) override
        {
            const std::lock_guard lock(mutex);
            stopped.push_back(task.control.isStopped());
        }
        std::vector<bool> snapshot()
        {
            const std::lock_guard lock(mutex);
            return stopped;
        }
        std::mutex mutex;
        std::vector<bool> stopped;
    } drops;
    std::atomic<int> started = 0;
    PreloadWorker worker(
        [&](PreloadTask& task) {
            // The first task waits until it is stopped; the next fails at once.
            if (started++ == 0)
                static_cast<void>(waitUntil([&] { return task.control.isStopped(); }));
            return false;
        },
        drops, clock->getCore());
    worker.submit({currentFrameAt(1, 1, true), currentFrameAt(2, 1, true)}, PreloadWorker::Repeat::Never);
    ASSERT_TRUE(waitUntil([&] { return started == 1; }));
    worker.relocate({currentFrameAt(3, 2, true)}, 3);
    EXPECT_EQ(drops.snapshot(), (std::vector<bool>{true, true}));
    ASSERT_TRUE(waitUntil([&] { return drops.snapshot().size() == 3; }));
    EXPECT_EQ(drops.snapshot(), (std::vector<bool>{true, true, false}));
}

TEST(PreloadWorker, ALocateStopsOnlyAnInterruptibleTaskAndAResetAny)
{
    using enum PreloadWorker::Running;
    const struct {
        bool interruptible;
        bool isProtected;
        PreloadWorker::Running running;
        bool stops;
    } cases[] = {{true, false, Leave, false}, {true, false, Stop, true},  {false, false, Stop, false},
                 {true, true, Stop, false},   {false, false, Drop, true}, {true, true, Drop, true}};
    const auto transport = makeObject<Host::Transport>();
    const auto clock = createVideoClock(createPeriodicValueNotifier(transport, nullptr).get());
    for (const auto& [interruptible, isProtected, running, stops] : cases) {
        EndCounter ended;
        std::atomic<bool> released = false, started = false;
        PreloadWorker worker(
            [&](PreloadTask&) {
                started = true;
                return waitUntil([&] { return released.load(); });
            },
            ended, clock->getCore());
        worker.submit({currentFrameAt(1, 1, interruptible)}, PreloadWorker::Repeat::Never);
        ASSERT_TRUE(waitUntil([&] { return started.load(); }));
        // A locate to the place whose frame the task brings protects it.
        if (isProtected)
            worker.relocate({}, 1.01);
        worker.cancel(running);
        EXPECT_EQ(ended.count == 1, stops) << interruptible << isProtected;
        EXPECT_EQ(worker.covers(1.01), !stops) << interruptible << isProtected;
        released = true;
        ASSERT_TRUE(waitUntil([&] { return ended.count == 1; }));
    }
}

// A locate leaves the task that brings its frame to finish, and stops the others. The task that brought it may end just
// as the locate comes: the stale task that the worker takes next must not be left running in its place.
TEST(PreloadWorker, ALocateKeepsOnlyTheTaskThatBringsItsFrame)
{
    const auto transport = makeObject<Host::Transport>();
    const auto clock = createVideoClock(createPeriodicValueNotifier(transport, nullptr).get());
    for (const bool bringerEnded : {false, true}) {
        SCOPED_TRACE(bringerEnded ? "just after the task that brings it ended" : "while the task that brings it runs");
        EndCounter ended;
        std::mutex mutex;
        std::vector<double> started;   ///< The first frame time of each task that ran.
        std::atomic<int> released = 0; ///< How many tasks may end.
        PreloadWorker worker(
            [&](PreloadTask& task) {
                int index = 0;
                {
                    const std::lock_guard lock(mutex);
                    index = static_cast<int>(started.size());
                    started.push_back(task.frames.front().start);
                }
                // Held as a decoder is, until the test lets it go or the task is stopped.
                static_cast<void>(waitUntil([&] { return released > index || task.control.isStopped(); }));
                return !task.control.isStopped();
            },
            ended, clock->getCore());
        const auto startedCount = [&] {
            const std::lock_guard lock(mutex);
            return started.size();
        };
        // The old place's plan: frames that the new place wants, then frames that it does not.
        worker.submit({currentFrameAt(1, 1, true), currentFrameAt(3, 1, true)}, PreloadWorker::Repeat::Never);
        ASSERT_TRUE(waitUntil([&] { return startedCount() == 1; }));
        if (bringerEnded) {
            released = 1;
            ASSERT_TRUE(waitUntil([&] { return startedCount() == 2; }));
        }
        worker.relocate({currentFrameAt(1, 2, false)}, 1.01);
        // Once the stale task has stopped, the new place's takes its place; it waits as a decoder would.
        if (bringerEnded) {
            ASSERT_TRUE(waitUntil([&] { return startedCount() == 3; }));
        }
        EXPECT_TRUE(worker.covers(1.01));
        EXPECT_FALSE(worker.covers(3.01)) << "the stale task goes on ahead of the new place";
        EXPECT_EQ(ended.count, bringerEnded ? 2 : 1) << "the stale task is dropped at once";
        released = 3;
        ASSERT_TRUE(waitUntil([&] { return ended.count == 3; }));
    }
}

// A reader whose outputs show the still of frame 12, at 0.5 s, before a drag asks for the places after it.
struct StandIn : testing::Test {
    /// Commits the shown still's frame and has the reader give it.
    static void showStill(SampleSlotRing& ring, SampleSlotReader& reader, uint64_t serial = 0)
    {
        ring.commit({{{12}, makeImageFrame(nullptr, nullptr), {0.48, 0.48, 0.52, 0.52}}});
        ASSERT_TRUE(reader.read({.secondPosition = 0.5, .serial = serial}, 0).found);
    }

    /// The task of the frame under the playhead at that place.
    PreloadTask place(double time, uint64_t serial, bool interruptible = false) const
    {
        return {currentFrameAt(time, serial, interruptible), clock->getCore()};
    }

    const IPtr<Host::Transport> transport = makeObject<Host::Transport>();
    const std::unique_ptr<IVideoClock> clock = createVideoClock(createPeriodicValueNotifier(transport, nullptr).get());
};

// The frame of a place that the transport left stands in for a still whose own frame is still coming, as in a drag.
TEST_F(StandIn, AStillThatWaitsIsGivenTheFrameOfThePlaceBeforeWhenItComes)
{
    const struct {
        const char* name;
        bool beforeIsInterruptible;
        bool isRunning;
        bool isTagged;
        bool isHeld;
        bool isFirstStill;
        bool standsIn;
    } cases[] = {{"a still", false, false, false, false, false, true},
                 {"after a task that may be stopped", true, false, false, false, false, false},
                 {"while running", false, true, false, false, false, false},
                 {"in a render", false, false, true, false, false, false},
                 {"that the output has", false, false, false, true, false, false},
                 {"before any still was shown", false, false, false, false, true, false}};
    for (const auto& [name, beforeIsInterruptible, isRunning, isTagged, isHeld, isFirstStill, standsIn] : cases) {
        SampleSlotRing ring;
        ring.setWindowSize(8);
        SampleSlotReader reader(ring);
        if (!isFirstStill)
            showStill(ring, reader);
        const PreloadTask before = place(1, 1, beforeIsInterruptible);
        const PreloadTask own = place(2, 2);
        reader.requestQueued(before);
        reader.requestQueued(own);
        const FrameRef request{.secondPosition = 2, .serial = 2, .running = isRunning, .tag = isTagged};
        const std::vector<double> held{isHeld ? 1.0 : 0.5};
        auto reading = std::async(std::launch::async, [&] { return reader.read(request, 60000, held); });

        ring.commit({{{25}, makeImageFrame(nullptr, nullptr), before.frames.front()}});
        reader.requestFinished(before);
        reader.requestDropped(own);
        const SourceFrame read = reading.get();
        EXPECT_EQ(read.found, standsIn) << name;
        EXPECT_EQ(read.found && read.timing.start == 1, standsIn) << name;
    }
}

// When a decode outlasts the outputs' wait, the drag must not leave the old picture up until the still's own frame
// comes.
TEST_F(StandIn, AStillThatGaveUpWaitingIsDrawnAgainWithTheFrameOfThePlaceBefore)
{
    for (const bool beforeIsInterruptible : {false, true}) {
        SampleSlotRing ring;
        ring.setWindowSize(8);
        std::atomic<int> draws = 0;
        SampleSlotReader reader(ring, [&] { ++draws; });
        showStill(ring, reader);
        const PreloadTask before = place(1, 1, beforeIsInterruptible);
        const PreloadTask own = place(2, 2);
        reader.requestQueued(before);
        reader.requestQueued(own);
        const FrameRef request{.secondPosition = 2, .serial = 2};
        ASSERT_FALSE(reader.read(request, 0).found);

        ring.commit({{{25}, makeImageFrame(nullptr, nullptr), before.frames.front()}});
        reader.requestFinished(before);
        EXPECT_EQ(draws, beforeIsInterruptible ? 0 : 1) << beforeIsInterruptible;
        const SourceFrame read = reader.read(request, 0);
        EXPECT_EQ(read.found && read.timing.start == 1, !beforeIsInterruptible) << beforeIsInterruptible;
        reader.requestDropped(own);
    }
}

// A still that gave up waiting for a task that then ends without its frame is drawn again all the same: nothing else
// would be. Where the transport has moved on, the picture of the new place is on its way instead; where a locate or a
// reset stopped the task, what stopped it plans the place anew, under locks that a drawing must not take.
TEST_F(StandIn, AStillThatGaveUpWaitingIsDrawnAgainWhenNothingWillBringItsFrame)
{
    const struct {
        const char* name;
        bool commitsNoPicture;
        bool isPlannedAgain;
        bool movesOn;
        bool isStopped;
        int draws;
    } cases[] = {{"the decode finds no picture", true, false, false, false, 1},
                 {"the task fails", false, false, false, false, 1},
                 {"a locate or a reset stops the task", false, false, false, true, 0},
                 {"a new plan for the place brings it", false, true, false, false, 0},
                 {"the transport moves on", false, false, true, false, 0}};
    for (const auto& [name, commitsNoPicture, isPlannedAgain, movesOn, isStopped, draws] : cases) {
        SampleSlotRing ring;
        ring.setWindowSize(8);
        std::atomic<int> drawn = 0;
        SampleSlotReader reader(ring, [&] { ++drawn; });
        showStill(ring, reader);
        const PreloadTask own = place(2, 2);
        const PreloadTask again = place(2, 2);
        const PreloadTask next = place(3, 3);
        reader.requestQueued(own);
        ASSERT_FALSE(reader.read({.secondPosition = 2, .serial = 2}, 0).found) << name;
        if (isPlannedAgain)
            reader.requestQueued(again);
        if (movesOn)
            reader.requestQueued(next);
        if (isStopped)
            own.control.setState(TaskState::Stop);
        if (commitsNoPicture) {
            ring.commit({{{50}, nullptr, own.frames.front()}});
            reader.requestFinished(own);
        } else {
            reader.requestDropped(own);
        }
        EXPECT_EQ(drawn, draws) << name;
        reader.requestDropped(again);
        reader.requestDropped(next);
    }
}

// The end of the task races with the read that waits for it: the read either takes what the end leaves, or gives up
// first and is drawn again.
TEST_F(StandIn, AStillWhoseTaskEndsAsItGivesUpIsAnswered)
{
    for (int run = 0; run < 300; ++run) {
        SampleSlotRing ring;
        ring.setWindowSize(8);
        std::atomic<int> drawn = 0;
        SampleSlotReader reader(ring, [&] { ++drawn; });
        showStill(ring, reader);
        const PreloadTask own = place(2, 2);
        reader.requestQueued(own);
        const bool fails = run % 2 == 0;
        std::jthread ending([&] {
            if (fails) {
                reader.requestDropped(own);
            } else {
                ring.commit({{{50}, nullptr, own.frames.front()}});
                reader.requestFinished(own);
            }
        });
        const SourceFrame read = reader.read({.secondPosition = 2, .serial = 2}, 1);
        ending.join();
        // Without its own answer, the still has been drawn again, or will be: nothing is left waiting.
        EXPECT_LE(drawn, 1);
        EXPECT_FALSE(read.found && read.frame);
        EXPECT_EQ(reader.waitingReads(), 0);
    }
}

// Stills asked for one after the other find some of their frames already decoded, by the tasks of the places before.
// The picture never goes back to a place before the one it shows.
TEST_F(StandIn, NoFrameOfAPlaceBeforeTheStillShownStandsIn)
{
    const struct {
        const char* name;
        bool laterFinishesFirst; ///< Else the later place's frame was there when its still was shown.
        bool laterStandsIn;
    } cases[] = {{"after a still whose frame was there", false, false},
                 {"when the task of a place before ends last", true, true}};
    for (const auto& [name, laterFinishesFirst, laterStandsIn] : cases) {
        SampleSlotRing ring;
        ring.setWindowSize(8);
        SampleSlotReader reader(ring);
        showStill(ring, reader, 1);
        const PreloadTask earlier = place(1, 2);
        const PreloadTask later = place(1.5, 3);
        const PreloadTask own = place(2, 4);
        for (const PreloadTask* task : {&earlier, &later, &own})
            reader.requestQueued(*task);
        ring.commit({{{25}, makeImageFrame(nullptr, nullptr), earlier.frames.front()},
                     {{37}, makeImageFrame(nullptr, nullptr), later.frames.front()}});
        if (laterFinishesFirst)
            reader.requestFinished(later);
        reader.requestFinished(earlier);
        std::vector<double> held{0.48};
        if (!laterFinishesFirst) {
            reader.requestDropped(later);
            ASSERT_TRUE(reader.read({.secondPosition = 1.5, .serial = 3}, 0).found);
            held = {later.frames.front().start};
        }

        auto reading = std::async(std::launch::async,
                                  [&] { return reader.read({.secondPosition = 2, .serial = 4}, 60000, held); });
        if (!laterStandsIn)
            reader.requestDropped(own);
        const SourceFrame read = reading.get();
        EXPECT_EQ(read.found, laterStandsIn) << name;
        EXPECT_EQ(read.found && read.timing.start == later.frames.front().start, laterStandsIn) << name;
        reader.requestDropped(own);
    }
}

TEST(PreloadWorker, ATaskThatThrowsIsDroppedAndLoggedOnceWithItsText)
{
    EndCounter ended;
    const Tollerwyn::Test::JournalInstalled installed(LogLevel::Error);
    const auto transport = makeObject<Host::Transport>();
    const auto clock = createVideoClock(createPeriodicValueNotifier(transport, nullptr).get());
    PreloadWorker worker([](PreloadTask&) -> bool { throw std::runtime_error("the reader is gone"); }, ended,
                         clock->getCore());
    std::vector<SampleRequest> requests;
    for (const double time : {1.0, 2.0, 3.0}) {
        requests.push_back({.reference = [time] { return FrameRef{.secondPosition = time, .serial = 1}; },
                            .includeCurrent = true,
                            .frameDuration = 1 / kRate});
    }
    worker.submit(requests, PreloadWorker::Repeat::Never);
    ASSERT_TRUE(waitUntil([&] { return ended.dropped == 3; }));
    EXPECT_EQ(ended.count, 3) << "one finished";
    const std::vector<std::string> lines = installed.journal->lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].starts_with("The preload dropped a task of 1 frame from ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" s: the reader is gone")) << lines[0];
}

TEST(PreloadWorker, CanBeDestroyedAsSoonAsItIsMade)
{
    const auto transport = makeObject<Host::Transport>();
    const auto clock = createVideoClock(createPeriodicValueNotifier(transport, nullptr).get());
    SampleSlotRing ring;
    SampleSlotReader reader(ring);
    for (int i = 0; i < 50; ++i)
        const PreloadWorker worker([](PreloadTask&) { return true; }, reader, clock->getCore());
}

} // namespace
} // namespace Tollerwyn::Video
