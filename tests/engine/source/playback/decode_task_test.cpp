#include "core/source/common/allocated_image.h"
#include "core/source/common/frame_request.h"
#include "core/source/common/image_frame.h"
#include "core/source/common/memory_allocator.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/playback/decode_task.h"
#include "engine/source/playback/frame_index.h"
#include "engine/source/playback/video_sample_access.h"
#include "tests/support/decoding.h"
#include "tests/support/log_journal.h"
#include "tests/support/scripted_video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>

namespace Tollerwyn::Video {
namespace {

using namespace Test;
using Frames = std::vector<int64_t>;

std::string repeated(std::string_view group, int count, std::string_view end = "")
{
    std::string types;
    while (count-- > 0)
        types += group;
    return types += end;
}

Frames range(int64_t first, int64_t end)
{
    Frames frames(end - first);
    std::iota(frames.begin(), frames.end(), first);
    return frames;
}

const std::string kAllKeyFrames = repeated("I", 30);
const std::string kNoReordering = repeated("IPPPPPPPPPPPPPPPPPPPPPPPPPPPPP", 3);
const std::string kClosedGroups = repeated("IbbPbbPbbP", 6);
const std::string kPyramids = repeated("IbBbBbPbBbBbP", 5);
const std::string kOpenGroups = repeated("IbbPbb", 9, "I");
const std::string kOpenPyramids = repeated("IbBbPbBb", 7, "P");
const std::string kIntraRefresh = "IPPPPP" + repeated("RPPPPP", 5);

/// A scripted stream and decoder behind one of the two kinds of sample access.
struct Rig {
    Rig(std::string_view types, bool plansItself, size_t delay = 2)
        : stream(makeObject<ScriptedStream>(types, plansItself)),
          decoder(makeObject<ScriptedStreamDecoder>(stream, delay)),
          access(plansItself ? createPluginDecodeCursor(stream.get(), decoder.get())
                             : VideoSampleAccess::create(stream.get(), decoder.get()))
    {}

    /// The numbers in the frames that arrive.
    Frames decode(const Frames& wanted, bool unlockEachRead = false)
    {
        FrameList list(wanted);
        succeeded = createDecodeTask(access.get(), list, unlockEachRead, failures)->execute(&control);
        EXPECT_EQ(stream->lockDepth, 0);
        control.setState(TaskState::GoOn);
        Frames numbers;
        for (const SamplePackage& package : list.packages)
            numbers.push_back(scriptedNumberOf(package.frame.get()));
        return numbers;
    }

    Frames decodeOneByOne(const Frames& wanted)
    {
        Frames numbers;
        for (const int64_t frame : wanted)
            numbers.push_back(decode({frame}).at(0));
        return numbers;
    }

    void failAt(int64_t damagedFrame)
    {
        decoder->onSample = [=](int64_t frame) {
            return frame == damagedFrame ? DecoderStatus::Failed : DecoderStatus::Ok;
        };
    }

    IPtr<ScriptedStream> stream;
    IPtr<ScriptedStreamDecoder> decoder;
    IPtr<IVideoSampleAccess> access;
    TaskControl control;
    bool succeeded = false;
    std::shared_ptr<FailureLog> failures = std::make_shared<FailureLog>("The decode task");
};

/// The parameter says whether the stream plans its own runs.
class Decoding : public testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(, Decoding, testing::Bool(),
                         [](const auto& instance) { return instance.param ? "HostPlanner" : "FrameIndex"; });

TEST_P(Decoding, AnyRequestGetsExactlyItsFrames)
{
    for (const auto& types :
         {kAllKeyFrames, kNoReordering, kClosedGroups, kPyramids, kOpenGroups, kOpenPyramids, kIntraRefresh}) {
        for (const size_t delay : {0, 2, 10}) {
            SCOPED_TRACE(types + ", delay " + std::to_string(delay));
            Rig rig(types, GetParam(), delay);
            const auto count = std::ssize(types);
            Frames all = range(0, count);
            EXPECT_EQ(rig.decodeOneByOne(all), all);
            std::ranges::reverse(all);
            EXPECT_EQ(rig.decodeOneByOne(all), all);
            EXPECT_EQ(rig.decode(all), all);

            // Requests of any length and stride, each near the one before, as scrubbing and shuttling make them.
            std::mt19937 random(1);
            int64_t frame = 0;
            for (int request = 0; request < 200; ++request) {
                Frames wanted;
                const int64_t stride = static_cast<int64_t>(random() % 7) - 3;
                frame += random() % 12;
                for (int length = 1 + random() % 6; length > 0; --length, frame += stride)
                    wanted.push_back(frame = (frame + count) % count);
                ASSERT_EQ(rig.decode(wanted), wanted) << "request " << request;
            }
        }
    }
}

TEST_P(Decoding, StraightPlayFeedsEachSampleOnce)
{
    for (const auto& types :
         {kAllKeyFrames, kNoReordering, kClosedGroups, kPyramids, kOpenGroups, kOpenPyramids, kIntraRefresh}) {
        // Up to ten frames held, as the system's decoder may. The host's planner looks only ten samples ahead.
        for (const size_t delay : GetParam() ? std::vector<size_t>{4} : std::vector<size_t>{4, 10}) {
            for (const int64_t length : {1, 4}) {
                Rig rig(types, GetParam(), delay);
                for (int64_t first = 0; first < std::ssize(types); first += length)
                    rig.decode(range(first, std::min(first + length, std::ssize(types))));
                std::ranges::sort(rig.decoder->fedFrames);
                EXPECT_EQ(rig.decoder->fedFrames, range(0, std::ssize(types)))
                    << types << ", " << length << " at a time, " << delay << " held";
            }
        }
    }
}

TEST_P(Decoding, AJumpStartsAtItsKeyFrameAndSkipsWhatNothingRefersTo)
{
    Rig rig(kClosedGroups, GetParam());
    EXPECT_EQ(rig.decode({29}), Frames{29});
    EXPECT_EQ(rig.decoder->fedFrames.front(), 20);
    EXPECT_EQ(std::ranges::count(rig.decoder->fedFrames, 22), 0);
}

TEST(DecodeTask, AJumpIntoAnOpenGroupStartsAtItsKeyFrameUnlessTheFrameLeadsIt)
{
    // The I-pictures are at 0, 6, 12 ...; frames 4 and 5 are shown before frame 6 and refer to frame 3.
    const struct {
        Frames wanted;
        int64_t firstFed;
        bool refusesFrame6;
    } cases[] = {{{8}, 6, false}, {{6}, 6, false}, {{4}, 0, false}, {{5, 8}, 0, false}, {{8}, 0, true}};
    for (const auto& [wanted, firstFed, refusesFrame6] : cases) {
        Rig rig(kOpenGroups, false);
        if (refusesFrame6) {
            // As a start only: the step back to frame 0 feeds it again.
            rig.decoder->onSample = [&rig](int64_t frame) {
                return frame == 6 && rig.decoder->fedFrames.empty() ? DecoderStatus::NeedsKeyFrame : DecoderStatus::Ok;
            };
        }
        EXPECT_EQ(rig.decode(wanted), wanted);
        EXPECT_EQ(rig.decoder->fedFrames.front(), firstFed) << wanted.front();
        EXPECT_EQ(std::ranges::count(rig.decoder->fedFrames, 4), 0 + (firstFed == 0)) << "damaged on the way";
    }
}

TEST(DecodeTask, AJumpStartsAtARecoveryPointOnlyForFramesAfterTheRecoveryOfTheNextOne)
{
    // Recovery points at 6, 12 ... 30, each whole 3 frames on: a decode from 6 is trusted from 15 on, and one from the
    // last point never.
    const struct {
        Frames wanted;
        int64_t firstFed;
    } cases[] = {{{10}, 0}, {{14}, 0}, {{15}, 6}, {{16}, 6}, {{21}, 12}, {{14, 8}, 0}, {{20, 7}, 6}, {{35, 32}, 24}};
    for (const auto& [wanted, firstFed] : cases) {
        Rig rig(kIntraRefresh, false);
        EXPECT_EQ(rig.decode(wanted), wanted);
        EXPECT_EQ(rig.decoder->fedFrames.front(), firstFed) << wanted.front();
    }
}

TEST(DecodeTask, ASyncSampleWhoseHeadCannotBeReadStartsAJumpAndTheDecoderDecides)
{
    // Recovery points at 6, 12 ... whose units cannot be walked: each is taken as the table of sync samples has it, a
    // place to start, and the decoder gives what it gives from there: a whole picture once its refresh is complete.
    for (const auto& [wanted, shown] : {std::pair<int64_t, int64_t>{10, 10}, {16, 16}, {7, kCorruptFrame}}) {
        Rig rig(kIntraRefresh, false);
        rig.stream->statedRecovery = IRecoveryPoints::kUnreadable;
        EXPECT_EQ(rig.decode({wanted}), Frames{shown});
        EXPECT_EQ(rig.decoder->fedFrames.front(), wanted / 6 * 6) << wanted;
    }
}

TEST(DecodeTask, RecoveryPointsAreReadOnlyAroundAJumpAndOnlyOnce)
{
    // Fifty recovery points; the index is built when the sample access is made, which reads no sample's data.
    const std::string longRefresh = "IPPPPP" + repeated("RPPPPP", 50);
    for (const std::string& types : {longRefresh, kClosedGroups}) {
        Rig rig(types, false);
        EXPECT_EQ(rig.stream->recoveryReads, 0);
        const int64_t frame = std::ssize(types) * 2 / 3 / 6 * 6 + 3;
        EXPECT_EQ(rig.decode({frame}), Frames{frame});
        const int reads = rig.stream->recoveryReads;
        EXPECT_LE(reads, 8) << types;
        // A new decoder ends the run, so the same jump again plans anew.
        rig.access->setDecoder(rig.decoder.get());
        EXPECT_EQ(rig.decode({frame}), Frames{frame});
        EXPECT_EQ(rig.stream->recoveryReads, reads) << "read again: " << types;
    }
}

TEST(DecodeTask, ARecoveryThatNeverCompletesCostsABoundedWalkBack)
{
    // As a crafted file may state: the largest count of all, at 300 sync samples.
    Rig rig("IPPPPP" + repeated("RPPPPP", 300), false);
    rig.stream->statedRecovery = UINT32_MAX;
    rig.decode({1790});
    EXPECT_LE(rig.stream->recoveryReads, FrameIndex::kMostLookedBack + 3);
    EXPECT_GE(rig.decoder->fedFrames.front(), 1800 - 6 * (FrameIndex::kMostLookedBack + 2));
}

TEST_P(Decoding, AFrameThatADrainDropsComesFromTheGroupBefore)
{
    // As the system's decoder drops the last P-picture when a run that it started at the last intra picture ends.
    const std::string types = repeated("IbbPbb", 4, "IbbP");
    for (const Frames& wanted : {Frames{27}, Frames{27, 26}, Frames{25, 27}, Frames{26, 27, 25}}) {
        Rig rig(types, GetParam());
        rig.decoder->dropsOnDrain = [](int64_t frame, int64_t start) { return frame == 27 && start == 24; };
        EXPECT_EQ(rig.decode(wanted), wanted);
        EXPECT_TRUE(rig.succeeded);
    }
    // With nothing before to go to, the frame is missing.
    Rig rig(types, GetParam());
    rig.decoder->dropsOnDrain = [](int64_t frame, int64_t) { return frame == 27; };
    EXPECT_EQ(rig.decode({27, 26}), (Frames{kNoFrame, 26}));
}

TEST_P(Decoding, ALocateLaterInTheGroupGoesOnUnlessItsOwnKeyFrameComesSooner)
{
    // Groups of ten from frame 0, of six with pictures that lead them, and of thirty. Going on, the host's planner
    // also skips the b-pictures shown before the frame.
    const struct {
        std::string_view types;
        int64_t before;
        int64_t wanted;
        int64_t firstFed;
        int64_t firstFedByHost;
    } cases[] = {{kClosedGroups, 2, 7, 4, 9}, {kClosedGroups, 2, 10, 10, 10}, {kClosedGroups, 2, 12, 10, 10},
                 {kOpenGroups, 1, 3, 6, 6},   {kOpenGroups, 1, 8, 6, 6},      {kNoReordering, 0, 30, 30, 30}};
    for (const auto& [types, before, wanted, firstFed, firstFedByHost] : cases) {
        Rig rig(types, GetParam());
        ASSERT_EQ(rig.decode({before}), Frames{before});
        rig.decoder->fedFrames.clear();
        EXPECT_EQ(rig.decode({wanted}), Frames{wanted});
        EXPECT_EQ(rig.decoder->fedFrames.front(), GetParam() ? firstFedByHost : firstFed)
            << before << " then " << wanted;
    }
}

TEST_P(Decoding, APictureThatLeadsTheKeyFrameARunStartedAtComesFromTheGroupBefore)
{
    // Frames 5 to 7 are shown before the key frame 8 and decoded after it; B6 is referred to, so it cannot be skipped.
    const struct {
        Frames next;
        int64_t firstFed;
    } cases[] = {{{6}, 0}, {{7, 6}, 0}, {{12, 10, 8, 6}, 12}};
    for (const auto& [next, firstFed] : cases) {
        Rig rig(kOpenPyramids, GetParam(), 0);
        ASSERT_EQ(rig.decode({8}), Frames{8});
        rig.decoder->fedFrames.clear();
        EXPECT_EQ(rig.decode(next), next);
        EXPECT_EQ(rig.decoder->fedFrames.front(), firstFed) << next.front();
    }
}

TEST_P(Decoding, AFrameThatTheRunHasPassedGetsANewRun)
{
    Rig rig(kNoReordering, GetParam(), 0);
    // The decoder gives out nothing until it has frame 11, so 10 and 11 go to the stash; taking 11 drops 10.
    rig.decoder->fetchStatus = DecoderStatus::NeedsInput;
    rig.decoder->onSample = [&](int64_t frame) {
        if (frame == 11)
            rig.decoder->fetchStatus.reset();
        return DecoderStatus::Ok;
    };
    EXPECT_EQ(rig.decodeOneByOne({9, 11, 10}), (Frames{9, 11, 10}));
}

TEST_P(Decoding, FramesThatDoNotExistLeaveTheirPackagesEmpty)
{
    for (const auto& types : {kAllKeyFrames, kClosedGroups}) {
        Rig rig(types, GetParam());
        EXPECT_EQ(rig.decode({-1, 3, INT64_MAX, -7, 4, std::ssize(types)}),
                  (Frames{kNoFrame, 3, kNoFrame, kNoFrame, 4, kNoFrame}));
        EXPECT_EQ(rig.decode({}), Frames{});
        EXPECT_TRUE(rig.succeeded);
    }
}

TEST_P(Decoding, AStreamThatStartsInTheMiddleOfAGroupDecodesFromItsFirstKeyFrame)
{
    Rig rig("PPPPIPPPIPPP", GetParam());
    EXPECT_EQ(rig.decodeOneByOne({0, 4, 1, 6}), (Frames{kNoFrame, 4, kNoFrame, 6}));
}

TEST_P(Decoding, LeadingPicturesThatTheDecoderDropsShowTheFirstPictureThatItGives)
{
    // Frames 0 and 1 are decoded after the key frame 2 and refer to a picture before the stream's start, as at the
    // start of a cut; 6 and 7 lead the key frame 8 and come from the group before.
    const std::string types = repeated("bbIbbP", 4);
    Frames wholeStream = range(0, 24);
    wholeStream[0] = wholeStream[1] = 2;
    {
        Rig rig(types, GetParam());
        rig.decoder->dropsLeading = true;
        EXPECT_EQ(rig.decode(range(0, 24)), wholeStream);
        EXPECT_TRUE(rig.succeeded);
    }
    const struct {
        Frames wanted, shown;
    } cases[] = {{{1}, {2}}, {{0, 7}, {2, 7}}, {{1, 0, 4}, {2, 2, 4}}, {{6, 1}, {6, 2}}};
    for (const auto& [wanted, shown] : cases) {
        Rig rig(types, GetParam());
        rig.decoder->dropsLeading = true;
        EXPECT_EQ(rig.decode(wanted), shown) << wanted.front();
        EXPECT_EQ(rig.decodeOneByOne(wanted), shown) << wanted.front();
    }
    // They stand in only for a picture that the decoder gave: with the key frame damaged, they are missing.
    Rig rig(types, GetParam());
    rig.decoder->dropsLeading = true;
    rig.failAt(2);
    const Frames numbers = rig.decode(range(0, 24));
    EXPECT_EQ(Frames(numbers.begin(), numbers.begin() + 3), (Frames{kNoFrame, kNoFrame, kNoFrame}));
    EXPECT_EQ(Frames(numbers.begin() + 8, numbers.end()), range(8, 24));
}

TEST_P(Decoding, ADamagedSampleCostsOnlyItselfAndWhatRefersToIt)
{
    for (const bool isUnreadable : {false, true}) {
        // The decoders hold frames back, as one with several threads does.
        Rig groups(kClosedGroups, GetParam());
        Rig oneByOne(kClosedGroups, GetParam());
        Rig keyFrames(kAllKeyFrames, GetParam());
        for (Rig* rig : {&groups, &oneByOne, &keyFrames}) {
            if (isUnreadable)
                rig->stream->unreadableFrames = {23};
            else
                rig->failAt(23);
        }

        // Frame 23 is a P-picture: the B-pictures before it refer to it, and so does the rest of its group. The
        // pictures that the decoder held when the sample came are whole.
        const Frames numbers = groups.decode(range(0, 60));
        for (int64_t frame = 0; frame < 60; ++frame)
            EXPECT_EQ(numbers[frame], frame > 20 && frame < 30 ? kNoFrame : frame) << frame;

        // Asked for one at a time, as stills are, the frames that came out with the first are not decoded again.
        EXPECT_EQ(oneByOne.decodeOneByOne({18, 19, 20}), (Frames{18, 19, 20}));
        EXPECT_EQ(std::ranges::count(oneByOne.decoder->fedFrames, 10), 1);
        EXPECT_EQ(oneByOne.decode({21}), Frames{kNoFrame});

        EXPECT_EQ(keyFrames.decode({20, 21, 22, 23, 24}), (Frames{20, 21, 22, kNoFrame, 24}));
        EXPECT_TRUE(keyFrames.succeeded);
        keyFrames.decode({23});
        EXPECT_EQ(keyFrames.succeeded, isUnreadable);
    }
}

TEST_P(Decoding, ADecoderThatFailsForEverEndsTheRequest)
{
    for (const auto& types : {kAllKeyFrames, kClosedGroups}) {
        for (const auto status : {DecoderStatus::Ok, DecoderStatus::Failed, DecoderStatus::NeedsInput}) {
            Rig rig(types, GetParam());
            rig.decoder->fetchStatus = status;
            EXPECT_EQ(rig.decode({5, 6}), (Frames{kNoFrame, kNoFrame}));
            // No frame and no reason is a failed fetch: each frame costs one sample, not the rest of the stream.
            if (status != DecoderStatus::NeedsInput) {
                EXPECT_LE(rig.decoder->fedFrames.size(), 2u) << static_cast<int>(status);
            }
            rig.decoder->fetchStatus.reset();
            EXPECT_EQ(rig.decode({7}), Frames{7});
        }
        Rig rig(types, GetParam());
        rig.decoder->onSample = [](int64_t) { return DecoderStatus::NeedsKeyFrame; };
        EXPECT_EQ(rig.decode({25}), Frames{kNoFrame});
    }
}

TEST_P(Decoding, ADecodeThatThrowsIsLoggedOnceWithItsText)
{
    const JournalInstalled installed(LogLevel::Error);
    Rig rig(kClosedGroups, GetParam());
    rig.decoder->onSample = [](int64_t frame) -> DecoderStatus {
        if (frame >= 20)
            throw std::runtime_error("a slice that cannot be parsed");
        return DecoderStatus::Ok;
    };
    for (int request = 0; request < 5; ++request) {
        EXPECT_EQ(rig.decode({21, 22}), (Frames{kNoFrame, kNoFrame}));
        EXPECT_FALSE(rig.succeeded);
    }
    EXPECT_EQ(rig.decode({5}), Frames{5});
    EXPECT_EQ(
        installed.journal->lines(),
        std::vector<std::string>{"The decode task dropped a decode of frames 21 to 22: a slice that cannot be parsed"});
}

TEST_P(Decoding, ABusyDecoderGetsTheSampleAgainUntilTheTaskIsStopped)
{
    Rig rig(kClosedGroups, GetParam());
    int sends = 0;
    rig.decoder->onSample = [&](int64_t) { return ++sends % 3 ? DecoderStatus::Busy : DecoderStatus::Ok; };
    EXPECT_EQ(rig.decode({4, 5}), (Frames{4, 5}));

    rig.decoder->onSample = [&](int64_t) {
        if (++sends == 1000)
            rig.control.setState(TaskState::Stop);
        return DecoderStatus::Busy;
    };
    EXPECT_EQ(rig.decode({9}), Frames{kNoFrame});
    rig.decoder->onSample = nullptr;
    EXPECT_EQ(rig.decode({9}), Frames{9});
}

TEST_P(Decoding, AStoppedRequestLeavesItsFramesToTheNext)
{
    Rig rig(kNoReordering, GetParam(), 0);
    rig.decoder->onSample = [&](int64_t frame) {
        if (frame == 3)
            rig.control.setState(TaskState::Stop);
        return DecoderStatus::Ok;
    };
    EXPECT_EQ(rig.decode(range(0, 6)), Frames(6, kNoFrame));
    EXPECT_FALSE(rig.succeeded);
    EXPECT_EQ(rig.decode(range(0, 6)), range(0, 6));
    EXPECT_EQ(rig.decoder->fedFrames, range(0, 6));
}

TEST_P(Decoding, ANewDecoderInheritsNothingFromTheOldOne)
{
    // Once between two tasks, and once after a task has taken the old decoder.
    for (const bool taskIsUnderWay : {false, true}) {
        Rig rig(kNoReordering, GetParam());
        FrameList list({4, 3});
        const auto task = createDecodeTask(rig.access.get(), list, false, rig.failures);
        const auto next = makeObject<ScriptedStreamDecoder>(rig.stream, 2);
        next->onSample = [&](int64_t frame) {
            EXPECT_EQ(frame, std::ssize(next->fedFrames));
            return DecoderStatus::Ok;
        };
        if (!taskIsUnderWay)
            task->execute(&rig.control);
        rig.access->setDecoder(next.get());
        if (taskIsUnderWay)
            task->execute(&rig.control);
        EXPECT_EQ(rig.decode({5}), Frames{5});
        EXPECT_FALSE(next->fedFrames.empty());
    }
}

TEST(HostPlanner, LetsTheHostReplaceTheDecoderWhileTasksRun)
{
    Rig rig(kClosedGroups, true);
    std::atomic<bool> isDone = false;
    std::jthread host([&] {
        while (!isDone)
            rig.access->setDecoder(makeObject<ScriptedStreamDecoder>(rig.stream, 2).get());
    });
    // A task whose decoder is replaced under it may come back without its frame, but never with another one. How many
    // come is up to the scheduler.
    for (int64_t frame = 0; frame < 60; frame += 7) {
        const Frames numbers = rig.decode({frame, 59 - frame});
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_TRUE(numbers[i] == (i == 0 ? frame : 59 - frame) || numbers[i] == kNoFrame) << frame;
    }
    isDone = true;
    host.join();
    // The last of the host's decoders is as good as the first.
    EXPECT_EQ(rig.decode({31, 3}), (Frames{31, 3}));
}

TEST(DecodeTask, HoldsTheReaderBetweenSamplesOnlyIfAskedTo)
{
    for (const bool unlockEachRead : {false, true}) {
        Rig rig(kClosedGroups, false);
        rig.decoder->onSample = [&](int64_t) {
            EXPECT_EQ(rig.stream->lockDepth, unlockEachRead ? 0 : 1);
            return DecoderStatus::Ok;
        };
        EXPECT_EQ(rig.decode({5}, unlockEachRead), Frames{5});
    }
}

TEST(SampleAccess, StashesTheTenNewestFramesAndDropsThosePassed)
{
    Rig rig(kClosedGroups, false);
    for (int64_t time = 0; time <= 10; ++time)
        rig.access->stashFrame(rig.stream->getSampleInfo(time).sample.take(), time);
    const auto take = [&](int64_t time) { return adopt(rig.access->takeFrame(time)) != nullptr; };
    EXPECT_FALSE(take(0));
    EXPECT_TRUE(take(1));
    EXPECT_TRUE(take(5));
    EXPECT_FALSE(take(4));
    EXPECT_TRUE(take(6));
}

TEST(SampleAccess, StashesNoMorePicturesThanFitInItsBoundButAlwaysTheNewest)
{
    // Five pictures of 2160p take 62 MB, and a sixth would be over the bound; one of 8192 by 8192 is over it alone.
    const auto picture = [](Size size) {
        FrameRequest request({.pixelFormat = PixelFormat::Nv12, .codedSize = size});
        return makeObject<ImageFrame>(nullptr, allocateFrameForImage(&request, createPlainAllocator().get()).get(),
                                      nullptr);
    };
    Rig rig(kClosedGroups, false);
    for (int64_t time = 0; time < 6; ++time)
        rig.access->stashFrame(picture({3840, 2160}).take(), time);
    const auto take = [&](int64_t time) { return adopt(rig.access->takeFrame(time)) != nullptr; };
    EXPECT_FALSE(take(0));
    EXPECT_TRUE(take(1));
    rig.access->stashFrame(picture({8192, 8192}).take(), 6);
    EXPECT_FALSE(take(5));
    EXPECT_TRUE(take(6));
}

TEST(FrameIndex, GivesOnlyTheShownSamplesAndHoldsTheFirstForTheFramesBefore)
{
    // Frames 3 to 50 of the pictures are shown, after four frames that hold the first of them; the others are needed
    // only to decode those, as an edit list of a trimmed file says.
    constexpr int64_t kHeld = 4;
    Frames expected(kHeld, 3);
    for (const int64_t frame : range(3, 51))
        expected.push_back(frame);
    for (const auto& types : {kAllKeyFrames + kAllKeyFrames, kClosedGroups, kOpenGroups, kOpenPyramids}) {
        SCOPED_TRACE(types);
        Rig rig(types, false);
        MediaAttr::setVideoShownSamples(
            rig.stream->info, {std::ssize(types), ScriptedStream::timeOf(3), ScriptedStream::timeOf(51), kHeld});
        rig.stream->info->remove(MediaKey::kVideoIndex);
        rig.access = VideoSampleAccess::create(rig.stream.get(), rig.decoder.get());

        const Frames all = range(0, std::ssize(expected));
        EXPECT_EQ(rig.decodeOneByOne(all), expected);
        EXPECT_EQ(rig.decode(all), expected);
        Frames backwards = all;
        std::ranges::reverse(backwards);
        std::ranges::reverse(expected);
        EXPECT_EQ(rig.decodeOneByOne(backwards), expected);
        std::ranges::reverse(expected);
        EXPECT_EQ(rig.decode({std::ssize(expected)}), Frames{kNoFrame});

        // Each frame has a time of its own, a frame apart, so that a host tells the held ones apart.
        FrameList list(range(0, kHeld + 2));
        createDecodeTask(rig.access.get(), list, false, rig.failures)->execute(&rig.control);
        for (const SamplePackage& package : list.packages) {
            EXPECT_EQ(timesOf(package.frame.get()).presentationTime,
                      ScriptedStream::timeOf(3) + 10 * (package.frameIndex - kHeld));
        }
    }
}

TEST(FrameIndex, IsBuiltOnceFromTheSamplesThatExist)
{
    ScriptedStream stream("IbbPIbbPbbIbbP");
    const auto index = FrameIndex::getOrBuild(stream, *stream.info, int64_t{1} << 40);
    EXPECT_EQ(index->count(), 14);
    EXPECT_EQ(FrameIndex::getOrBuild(stream, *stream.info, 14), index);
    EXPECT_EQ(stream.descriptions, 15);

    EXPECT_EQ(index->decodeIndexOf(3), 1);
    EXPECT_EQ(index->presentationTimeOf(3), ScriptedStream::timeOf(3));
    EXPECT_EQ(index->decodeRange(3), (DecodeRange{0, 4}));
    EXPECT_EQ(index->decodeRange(5), (DecodeRange{4, 8}));
    // In the open group of I10, b8 and b9 refer to P7; b11 does not.
    EXPECT_EQ(index->decodeRange(9), (DecodeRange{4, 14}));
    EXPECT_EQ(index->decodeRange(12), (DecodeRange{8, 14}));
    EXPECT_TRUE(index->leads(9, 8));
    EXPECT_FALSE(index->leads(12, 8));
    EXPECT_FALSE(index->leads(2, 0)) << "the first group has nothing before it";
}

TEST(HostPlanner, StaysInsideATableThatPointsOutOfItself)
{
    struct WildTrack final : Implements<IPlannedTrack> {
        bool uniform = false;
        std::vector<int16_t> deltas{-5, 300, -1, -32768};
        Frames read;

        int64_t sampleCount() override { return 4; }
        bool hasDependencies() override { return true; }
        bool isUniform() override { return uniform; }
        PlannedSample plannedSample(int64_t index) override { return {index, deltas.at(index), true}; }
        int64_t decodeIndexOf(int64_t frame) override { return frame >= 0 && frame < 4 ? frame : -1; }
        std::unique_ptr<SampleFetcher> openFetcher() override
        {
            struct Recorder : SampleFetcher {
                explicit Recorder(Frames& list) : indices(list) {}
                IPtr<IMediaSample> read(int64_t index) override
                {
                    indices.push_back(index);
                    return nullptr;
                }
                Frames& indices;
            };
            return std::make_unique<Recorder>(read);
        }
    };

    for (const bool uniform : {false, true}) {
        WildTrack track;
        track.uniform = uniform;
        IPtr<IFrameCursor> cursor;
        createPluginDecodeCursor(&track, nullptr)->createCursor(cursor.put());
        const auto runs = query<IGopFrameCursor>(cursor);
        EXPECT_EQ(runs->prepare(4, 5), -1);
        EXPECT_EQ(runs->prepare(3, 4), 4);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(runs->next(), nullptr);
        EXPECT_EQ(track.read, Frames{3});
        for (int steps = 0; runs->stepBack(); ++steps)
            ASSERT_LT(steps, 4);
    }
}

} // namespace
} // namespace Tollerwyn::Video
