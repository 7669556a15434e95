// MORVELT_TEST_SEED and MORVELT_TEST_STEPS choose another run, or a longer one; MORVELT_TEST_SECONDS runs rounds of
// steps until that much time has passed.

#include "host/export/movie_export.h"
#include "host/thumbnails/stream_thumbnails.h"
#include "host/thumbnails/thumbnail_maker.h"
#include "host/thumbnails/thumbnail_service.h"
#include "platform/media_foundation_writer.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/player_rig.h"
#include "tests/support/render_target.h"
#include "tests/support/threads.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace Tollerwyn::Test {
namespace {

using namespace Host;

uint32_t setting(const char* name, uint32_t otherwise)
{
    const char* text = std::getenv(name);
    return text ? static_cast<uint32_t>(std::stoul(text)) : otherwise;
}

/// The timeline: two short clips that the run cuts between, then clips of long or open groups, whose frames are dear.
constexpr int kRate = 25;
constexpr int kShortFrames = 50;

/// A clip of long groups on the timeline, in frames of the timeline.
struct LongClip {
    NumberedClip clip;
    int start;
    int end;

    /// Its frames to one of the timeline's.
    int ratio() const { return std::stoi(clip.rate) / kRate; }
};

std::vector<LongClip> layOut(const std::vector<NumberedClip>& clips)
{
    std::vector<LongClip> laidOut;
    int start = kShortFrames;
    for (const NumberedClip& clip : clips) {
        const int end = start + clip.frames * kRate / std::stoi(clip.rate);
        laidOut.push_back({clip, start, end});
        start = end;
    }
    return laidOut;
}

const std::vector<LongClip> kLongClips = layOut(locatableLongGroupClips());
const int kTimelineFrames = kLongClips.empty() ? kShortFrames : kLongClips.back().end;

/// Starts, stops and moves the transport from a thread of its own, as a host's audio engine does.
class RestlessTransport {
public:
    RestlessTransport(Transport& transport, uint32_t seed)
        : thread_([&transport, seed](const std::stop_token& stop) {
              for (std::mt19937 random(seed); !stop.stop_requested();) {
                  if (const uint32_t choice = random() % 8; choice < 4)
                      transport.start();
                  else if (choice < 6)
                      transport.locate(random() % (kShortFrames * 1000 / kRate) / 1000.0);
                  else if (choice < 7)
                      transport.locate(static_cast<double>(random() % kTimelineFrames) / kRate);
                  else
                      transport.stop();
                  std::this_thread::sleep_for(std::chrono::milliseconds(random() % 30));
              }
          })
    {}

private:
    std::jthread thread_;
};

/// A movie export on a thread of its own, as a host's export dialog runs one, that may be cancelled at any time.
class BackgroundExport {
public:
    BackgroundExport(const Application& application, const std::filesystem::path& clip, MovieSettings settings)
        : path_(settings.path), thread_([this, &application, clip, settings] {
              try {
                  const MediaFile file(application, clip);
                  exportMovie(application, file, settings, [this](double) { return !cancelled_; });
              } catch (const std::exception& error) {
                  failure_ = error.what();
              }
          })
    {}

    void cancel() { cancelled_ = true; }

    /// Waits for it to end. A cancelled export leaves no file; any other ends with one.
    void expectToEndWell()
    {
        thread_.join();
        if (failure_.empty()) {
            EXPECT_GT(std::filesystem::file_size(path_), 0U);
        } else {
            EXPECT_TRUE(cancelled_ && failure_ == "cancelled") << failure_;
            EXPECT_FALSE(std::filesystem::exists(path_));
        }
    }

private:
    const std::filesystem::path path_;
    std::atomic<bool> cancelled_ = false;
    std::string failure_;
    std::jthread thread_;
};

/// A thumbnail record of a stream that is being built, or was found ready.
struct PendingRecord {
    PendingRecord(const ThumbnailService& service, const VideoStream& stream, std::filesystem::path path,
                  int suspensions)
        : video(stream), suspensionsBefore(suspensions), file(makeObject<RecordFile>(std::move(path))),
          readyBefore(std::ranges::count(service.events().readyRecords, &thumbnails.cache())),
          isAccepted(thumbnails.cache().setStorage(file.get()))
    {}

    const VideoStream video;
    /// A player that is suspended cancels the builds that are under way.
    const int suspensionsBefore;
    StreamThumbnails thumbnails{video};
    const IPtr<RecordFile> file;
    const ptrdiff_t readyBefore;
    /// Not while the build of a record that was dropped still runs or waits.
    const bool isAccepted;
};

/// What a screen showed last, for a failure's message.
std::string describe(const std::optional<Shown>& shown)
{
    if (!shown)
        return "nothing shown";
    return "last shown " + std::to_string(shown->number) + " at " + std::to_string(shown->transport.secondPosition) +
           " s, serial " + std::to_string(shown->transport.serial) + (shown->transport.running ? ", running" : "") +
           (shown->frameTime ? "" : ", without a frame");
}

/// Does to a player whatever a host may, in any order.
class RandomHost {
public:
    explicit RandomHost(uint32_t seed) : random_(seed) { rig_.player->addTrack(*track_); }

    void disturb(uint32_t steps)
    {
        const RestlessTransport transport(rig_.transport(), random_());
        for (uint32_t i = 0; i < steps; ++i) {
            step();
            // Not a wait for anything: it varies what the other threads are doing at the next step.
            std::this_thread::sleep_for(std::chrono::milliseconds(below(12)));
        }
    }

    /// Whatever went before, every window must come to show the frame under the playhead.
    void expectToRecover()
    {
        rig_.transport().stop();
        if (std::exchange(suspended_, false))
            rig_.control().resume();
        if (screens_.empty())
            screens_.emplace_back(*rig_.player);
        for (Screen& screen : screens_)
            screen.output().setEnabled(true);
        const int frame = below(2) ? below(kShortFrames) : below(kTimelineFrames);
        rig_.transport().locate(static_cast<double>(frame) / kRate);
        for (Screen& screen : screens_)
            ASSERT_TRUE(screen.comesToShow(numberAt(frame))) << "frame " << frame << "; " << describe(screen.latest());
        // Thumbnails are built only while playback is idle: stopped, and not scrubbing.
        rig_.control().setMode(PlaybackMode::Normal);
        for (const PendingRecord& record : records_)
            ASSERT_NO_FATAL_FAILURE(expectToRead(record)) << record.file->path();
        records_.clear();
    }

    long endPlayer()
    {
        if (export_)
            export_->expectToEndWell();
        export_.reset();
        records_.clear();
        screens_.clear();
        rig_.player.reset();
        return rig_.application.context().graphics().liveTextures();
    }

private:
    int below(size_t count) { return static_cast<int>(random_() % count); }
    int numberAt(int frame) const
    {
        for (const LongClip& clip : kLongClips) {
            if (frame >= clip.start && frame < clip.end)
                return (frame - clip.start) * clip.ratio();
        }
        return frame < cut_ ? frame : 100 + frame;
    }
    /// The first clip's frames are numbered from 0, the second's from 100.
    static int numberIn(const VideoStream& video, const IPtr<IVideoStreamHandle>& first, int frame)
    {
        return video.handle == first ? frame : 100 + frame;
    }
    const VideoStream& anyVideo() { return below(2) ? firstVideo_ : secondVideo_; }

    std::vector<IPtr<IVideoStreamHandle>> openLongClips()
    {
        std::vector<IPtr<IVideoStreamHandle>> handles;
        for (const LongClip& clip : kLongClips)
            handles.push_back(rig_.open(makeClip(clip.clip)).handle);
        return handles;
    }

    void step()
    {
        const int choice = below(100);
        if (choice < 15)
            edit();
        else if (choice < 30 && screens_.size() < 3)
            screens_.emplace_back(*rig_.player);
        else if (choice < 40)
            (suspended_ = !suspended_) ? (++suspensions_, rig_.control().suspend(below(2))) : rig_.control().resume();
        else if (choice < 48)
            rig_.control().setMode(below(3) ? PlaybackMode::Normal : PlaybackMode::Scrubbing);
        else if (choice < 51)
            render();
        else if (choice < 55)
            replacePlayer();
        else if (choice < 60)
            makeThumbnail();
        else if (choice < 66)
            changeRecords();
        else if (choice < 70)
            changeExport();
        else if (!screens_.empty())
            disturbScreen(std::next(screens_.begin(), below(screens_.size())));
    }

    void disturbScreen(std::list<Screen>::iterator screen)
    {
        const int choice = below(4);
        if (choice == 0)
            screens_.erase(screen);
        else if (choice == 1)
            screen->output().setEnabled(below(3));
        else if (choice == 2)
            screen->setOffset(below(200) - 50);
        else if (const int scale = 10 + below(20); choice == 3)
            screen->view().resize({16 * scale, 9 * scale});
    }

    std::vector<Clip> clips() const
    {
        const auto at = [](int frame) { return static_cast<double>(frame) / kRate; };
        std::vector<Clip> clips{{first_, 0, at(cut_)}, {second_, at(cut_), at(kShortFrames), at(cut_)}};
        for (size_t i = 0; i < kLongClips.size(); ++i)
            clips.push_back({longClips_[i], at(kLongClips[i].start), at(kLongClips[i].end)});
        return clips;
    }

    void edit()
    {
        cut_ = 1 + below(48);
        track_->setClips(clips());
        const auto edit = adopt(rig_.player->device().createPlaylistEdit());
        if (below(2))
            EXPECT_EQ(rig_.control().refreshRegistrant(track_.get()), Result::Ok);
        else
            EXPECT_TRUE(edit->clear() && edit->addSource(0, track_.get()) && edit->commit());
    }

    void render()
    {
        IExportVideoSource& source = *rig_.player->device().getPlaybackModel()->getRenderControl();
        const auto target = makeObject<RenderTarget>(Size{160, 90});
        const ExportVideoDescription description = target->description();
        const MediaTimeRange range{below(20), 50, 25};
        rig_.control().setMode(PlaybackMode::RenderOnRequest);
        source.prepare(&range, &description);
        for (MediaTime time{range.start, 25}; time.value < range.end; time.value += 1 + below(10)) {
            EXPECT_TRUE(source.read(&time, target.get()));
            EXPECT_EQ(frameNumberOf(target->picture()), numberAt(static_cast<int>(time.value)));
        }
        source.finish(nullptr);
        rig_.control().setMode(PlaybackMode::Normal);
    }

    void makeThumbnail()
    {
        const VideoStream& video = anyVideo();
        const int frame = below(static_cast<size_t>(video.frameCount));
        const ThumbnailMaker maker(rig_.application, video, {160, 90});
        const std::optional<Bitmap> picture = maker.picture(frame);
        ASSERT_TRUE(picture) << "frame " << frame;
        EXPECT_EQ(frameNumberOf(*picture), numberIn(video, first_, frame));
    }

    /// Starts a build, or drops a record while it may still be building. The others are read when the run recovers.
    void changeRecords()
    {
        const int choice = below(3);
        if (choice == 0) {
            // A record that is already on disk may be found ready. A stream has one cache, which has one record at a
            // time.
            const VideoStream& video = anyVideo();
            // A record names no file, so each stream has records of its own.
            const std::string name = (video.handle == first_ ? "first" : "second") + std::to_string(below(2));
            const std::filesystem::path path = folder_ / name;
            if (std::ranges::none_of(records_, [&](const PendingRecord& record) {
                    return record.file->path() == path || record.video.handle == video.handle;
                }))
                if (!records_.emplace_back(thumbnailService_, video, path, suspensions_).isAccepted)
                    records_.pop_back();
        } else if (!records_.empty()) {
            const auto record = std::next(records_.begin(), below(records_.size()));
            if (choice == 1)
                records_.erase(record);
        }
    }

    void expectToRead(const PendingRecord& record)
    {
        IStreamThumbnailCache& cache = record.thumbnails.cache();
        ASSERT_TRUE(waitUntil([&] {
            return !record.file->isPending() ||
                   std::ranges::count(thumbnailService_.events().readyRecords, &cache) > record.readyBefore;
        }));
        const RecordFile::Stage stage = record.file->stage();
        if (stage == RecordFile::Stage::Discarded && suspensions_ > record.suspensionsBefore)
            return;
        ASSERT_TRUE(stage != RecordFile::Stage::Discarded && stage != RecordFile::Stage::Unwritable);
        ASSERT_TRUE(cache.openForReading());
        for (int i = 0; i < 3; ++i) {
            const int frame = below(static_cast<size_t>(record.video.frameCount));
            const std::optional<Bitmap> picture = record.thumbnails.picture(frame);
            ASSERT_TRUE(picture) << "frame " << frame;
            EXPECT_EQ(frameNumberOf(*picture), numberIn(record.video, first_, frame / 12 * 12)) << "frame " << frame;
        }
    }

    /// Whether the system has an H.264 encoder: Wine has none, and every export there fails as it should.
    static bool canExport()
    {
        const MFT_REGISTER_TYPE_INFO h264{MFMediaType_Video, MFVideoFormat_H264};
        static const bool hasEncoder =
            !Platform::listTransforms(MFT_CATEGORY_VIDEO_ENCODER, MFT_ENUM_FLAG_SYNCMFT, nullptr, &h264).empty();
        return hasEncoder;
    }

    /// Starts an export, cancels the running one, or waits for it to end.
    void changeExport()
    {
        if (!canExport())
            return;
        if (!export_) {
            const int first = below(40);
            const MovieSettings settings{.path = folder_ / ("export" + std::to_string(exports_++) + ".mp4"),
                                         .firstFrame = first,
                                         .frameCount = 1 + below(50 - first),
                                         .size = Size{64, 36}};
            export_.emplace(rig_.application, below(2) ? firstPath_ : secondPath_, settings);
        } else if (below(2)) {
            export_->cancel();
        } else {
            export_->expectToEndWell();
            export_.reset();
        }
    }

    /// The views may outlive their player.
    void replacePlayer()
    {
        if (below(2))
            screens_.clear();
        rig_.player.reset();
        screens_.clear();
        suspended_ = false;
        rig_.player.emplace(rig_.application, 25).addTrack(*track_);
    }

    std::mt19937 random_;
    PlayerRig rig_;
    const ThumbnailService thumbnailService_{rig_.application};
    const TemporaryDirectory folder_;
    const std::filesystem::path firstPath_ = makeSeekableClip();
    const std::filesystem::path secondPath_ = makeJpegClip(100);
    const VideoStream firstVideo_ = rig_.open(firstPath_);
    const VideoStream secondVideo_ = rig_.open(secondPath_);
    const IPtr<IVideoStreamHandle> first_ = firstVideo_.handle;
    const IPtr<IVideoStreamHandle> second_ = secondVideo_.handle;
    const std::vector<IPtr<IVideoStreamHandle>> longClips_ = openLongClips();
    int cut_ = 25;
    const IPtr<Track> track_ = makeObject<Track>(clips());
    std::list<Screen> screens_;
    bool suspended_ = false;
    int suspensions_ = 0;
    std::list<PendingRecord> records_;
    std::optional<BackgroundExport> export_;
    int exports_ = 0;
};

void run(uint32_t seed, uint32_t steps, std::chrono::seconds atLeast = {})
{
    constexpr uint32_t kStepsPerRound = 20;
    const auto end = std::chrono::steady_clock::now() + atLeast;
    RandomHost host(seed);
    for (uint32_t done = 0; done < steps || std::chrono::steady_clock::now() < end; done += kStepsPerRound) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", from step " << done);
        host.disturb(kStepsPerRound);
        ASSERT_NO_FATAL_FAILURE(host.expectToRecover());
    }
    EXPECT_EQ(host.endPlayer(), 0);
}

TEST(Playback, SurvivesARandomRun)
{
    // The system's libraries and the sanitizers start threads of their own at first use.
    run(0, 1);
    const int threadsBefore = countThreads();
    run(setting("MORVELT_TEST_SEED", 1), setting("MORVELT_TEST_STEPS", 500),
        std::chrono::seconds(setting("MORVELT_TEST_SECONDS", 0)));
    EXPECT_TRUE(waitUntil([&] { return countThreads() <= threadsBefore; }));
}

} // namespace
} // namespace Tollerwyn::Test
