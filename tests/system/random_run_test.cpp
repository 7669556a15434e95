// MORVELT_TEST_SEED and MORVELT_TEST_STEPS choose another run, or a longer one.

#include "tests/support/player_rig.h"
#include "tests/support/render_target.h"
#include "tests/support/threads.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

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

/// Starts, stops and moves the transport from a thread of its own, as a host's audio engine does.
class RestlessTransport {
public:
    RestlessTransport(Transport& transport, uint32_t seed)
        : thread_([&transport, seed](const std::stop_token& stop) {
              for (std::mt19937 random(seed); !stop.stop_requested();) {
                  if (const uint32_t choice = random() % 8; choice < 4)
                      transport.start();
                  else if (choice < 7)
                      transport.locate(random() % 2000 / 1000.0);
                  else
                      transport.stop();
                  std::this_thread::sleep_for(std::chrono::milliseconds(random() % 30));
              }
          })
    {}

private:
    std::jthread thread_;
};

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
        const int frame = below(50);
        rig_.transport().locate(frame / 25.0);
        for (Screen& screen : screens_)
            ASSERT_TRUE(screen.comesToShow(numberAt(frame))) << "frame " << frame;
    }

    long endPlayer()
    {
        screens_.clear();
        rig_.player.reset();
        return rig_.application.context().graphics().liveTextures();
    }

private:
    int below(size_t count) { return static_cast<int>(random_() % count); }
    int numberAt(int frame) const { return frame < cut_ ? frame : 100 + frame; }

    void step()
    {
        const int choice = below(100);
        if (choice < 15)
            edit();
        else if (choice < 30 && screens_.size() < 3)
            screens_.emplace_back(*rig_.player);
        else if (choice < 40)
            (suspended_ = !suspended_) ? rig_.control().suspend(below(2)) : rig_.control().resume();
        else if (choice < 48)
            rig_.control().setMode(below(3) ? PlaybackMode::Normal : PlaybackMode::Scrubbing);
        else if (choice < 51)
            render();
        else if (choice < 55)
            replacePlayer();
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

    std::vector<Clip> clips() const { return {{first_, 0, cut_ / 25.0}, {second_, cut_ / 25.0, 2, cut_ / 25.0}}; }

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
    const IPtr<IVideoStreamHandle> first_ = rig_.open(makeSeekableClip()).handle;
    const IPtr<IVideoStreamHandle> second_ = rig_.open(makeJpegClip(100)).handle;
    int cut_ = 25;
    const IPtr<Track> track_ = makeObject<Track>(clips());
    std::list<Screen> screens_;
    bool suspended_ = false;
};

void run(uint32_t seed, uint32_t steps)
{
    constexpr uint32_t kStepsPerRound = 20;
    RandomHost host(seed);
    for (uint32_t done = 0; done < steps; done += kStepsPerRound) {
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
    run(setting("MORVELT_TEST_SEED", 1), setting("MORVELT_TEST_STEPS", 500));
    EXPECT_TRUE(waitUntil([&] { return countThreads() <= threadsBefore; }));
}

} // namespace
} // namespace Tollerwyn::Test
