#pragma once

#include "host/media_file.h"
#include "host/player.h"

#include <list>
#include <mutex>

// The built library's player as a host uses it, and windows that tell what they were made to show:
//
//     PlayerRig rig(25);
//     rig.addClip(makeClip(NumberedClip{}));
//     Screen screen(*rig.player);
//     EXPECT_EQ(screen.locate(0.4).number, 10);

namespace Tollerwyn::Test {

/// In place of a frame's number: the whole picture is black.
inline constexpr int kBlack = -2;

/// A NumberedClip of JPEG pictures.
std::filesystem::path makeJpegClip(int firstNumber = 0, int frames = 50, const std::string& rate = "25");
/// A copy of a makeJpegClip() at `path`, in which the pictures from `first` on, `count` of them, lose their beginning
/// and cannot be decoded.
void writeDamagedJpegClip(const std::filesystem::path& path, int first, int count = 1);
/// The file of seekableClip().
std::filesystem::path makeSeekableClip();

/// As readFrameNumber, or kBlack.
int frameNumberOf(const Host::Bitmap& picture);

/// An application with one player.
class PlayerRig {
public:
    explicit PlayerRig(double frameRate = 25, const Host::Context::Options& options = {});

    Host::Transport& transport() const { return application.context().transport(); }
    Video::IPlayerControl& control() const { return player->control(); }

    /// The file stays open for as long as the rig lives.
    Host::VideoStream open(const std::filesystem::path& path);
    IPtr<Host::Track> addTrack(std::vector<Host::Clip> clips, int32_t layer = 0);
    /// Puts all of a file's video at the start of a new track.
    IPtr<Host::Track> addClip(const std::filesystem::path& path);

    const Host::Application application;

private:
    std::list<Host::MediaFile> files_;

public:
    /// A test may end it, and make another.
    std::optional<Host::Player> player;
};

/// One picture that a Screen was given.
struct Shown {
    Video::FrameRef transport;
    /// The presentation time of its video frame, if it has one.
    std::optional<int64_t> frameTime;
    int number = kBlack;
    /// In seconds of the millisecond timer.
    double presentedAt = 0;
};

/// An enabled view of a player, in a window that is not on screen.
class Screen {
public:
    explicit Screen(const Host::Player& player, Video::Size size = {320, 180});

    /// Moves the stopped transport, and answers the first picture that is drawn for the new place. That must differ
    /// from the place before. Throws if none comes.
    Shown locate(double position, double speed = 1);
    /// Waits until the picture is the frame of that number; false if it never is.
    [[nodiscard]] bool comesToShow(int number);

    /// What was presented since the last call, in order.
    std::vector<Shown> takeHistory();
    std::optional<Shown> latest();
    Host::Bitmap picture();

    Host::PlayerView& view() { return view_; }
    Video::IVideoOutputSettings& output() { return view_.output(); }
    void setOffset(int milliseconds);

private:
    void observe(const Host::Presented& presented);

    Host::Transport& transport_;
    std::mutex mutex_;
    std::vector<Shown> history_;
    std::optional<Shown> latest_;
    Host::Bitmap picture_;
    Host::Window window_;
    Host::PlayerView view_;
};

} // namespace Tollerwyn::Test
