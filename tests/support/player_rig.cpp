/*
 * Makes the clips that the player tests need, runs a player on them and records what its view
 * presents. A Screen's view calls observe(), which stores each picture's number, time and pixels
 * under a mutex; the other methods take copies under the same mutex. Waiting is done by polling
 * those records.
 */
#include "tests/support/player_rig.h"

#include "platform/clock.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace Tollerwyn::Test {

using namespace Host;

std::filesystem::path makeJpegClip(int firstNumber, int frames, const std::string& rate)
{
    return makeClip({.name = "numbered.mov",
                     .codec = "-c:v mjpeg -pix_fmt yuvj420p -q:v 6",
                     .frames = frames,
                     .rate = rate,
                     .firstNumber = firstNumber});
}

void writeDamagedJpegClip(const std::filesystem::path& path, int first, int count)
{
    std::vector<uint8_t> bytes = readFile(makeJpegClip());
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t start = 0;
    for (int picture = 0; picture < first + count; ++picture) {
        // Each search starts one byte past the last hit, so it finds the next picture's start
        // marker. With first = 2 and count = 1 the loop finds three markers and wipes 64 bytes at
        // the third.
        start = text.find("\xFF\xD8", start + 1);
        if (start == std::string_view::npos)
            throw std::runtime_error("the clip has too few pictures");
        if (picture >= first)
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), 64, uint8_t{0});
    }
    writeFile(path, bytes);
}

std::filesystem::path makeSeekableClip()
{
    return makeClip(seekableClip());
}

int frameNumberOf(const Bitmap& picture)
{
    const auto [width, height] = picture.size();
    // The OR sets the alpha bits first, so black counts at any opacity. This must come before the
    // number is read, since a black picture carries none.
    if (std::all_of(picture.row(0), picture.row(height),
                    [](Argb pixel) { return (pixel | kOpaqueBlack) == kOpaqueBlack; }))
        return kBlack;
    return readFrameNumber(width, height, [&](int x, int y) { return greenOf(picture.at(x, y)); });
}

PlayerRig::PlayerRig(double frameRate, const Context::Options& options)
    : application(options), player(std::in_place, application, frameRate)
{}

VideoStream PlayerRig::open(const std::filesystem::path& path)
{
    // A list does not move its elements when it grows, so files opened earlier stay where they
    // are.
    return files_.emplace_back(application, path).video();
}

IPtr<Track> PlayerRig::addTrack(std::vector<Clip> clips, int32_t layer)
{
    auto track = makeObject<Track>(std::move(clips), layer);
    player->addTrack(*track);
    return track;
}

IPtr<Track> PlayerRig::addClip(const std::filesystem::path& path)
{
    const VideoStream video = open(path);
    return addTrack({{video.handle, 0, video.duration()}});
}

// The view may call back as soon as it exists. It is the last member, so the mutex and the records
// are built before it and destroyed after it.
Screen::Screen(const Player& player, Size size)
    : transport_(player.context().transport()), window_(size),
      view_(player, window_, [this](const Presented& presented) { observe(presented); })
{}

Shown Screen::locate(double position, double speed)
{
    // Drops what was presented before the move, so that it cannot pass for the answer.
    takeHistory();
    transport_.locate(position);
    std::optional<Shown> first;
    const auto hasCome = [&] {
        for (const Shown& shown : takeHistory()) {
            // Pictures of the old place can still arrive after the move, so the position decides.
            // It is compared with the place times the speed: a locate to 0.4 at speed 2 waits for
            // 0.8. Only the first match is kept.
            if (!first && shown.transport.serial != 0 && std::abs(shown.transport.position - position * speed) < 1e-5)
                first = shown;
        }
        return first.has_value();
    };
    if (!waitUntil(hasCome))
        throw std::runtime_error("nothing was presented for the locate to " + std::to_string(position));
    return *first;
}

bool Screen::comesToShow(int number)
{
    return waitUntil([&] {
        const std::optional<Shown> shown = latest();
        return shown && shown->number == number;
    });
}

std::vector<Shown> Screen::takeHistory()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(history_, {});
}

std::optional<Shown> Screen::latest()
{
    const std::lock_guard lock(mutex_);
    return latest_;
}

Bitmap Screen::picture()
{
    const std::lock_guard lock(mutex_);
    return picture_;
}

void Screen::setOffset(int milliseconds)
{
    const AttributeValue value(milliseconds);
    output().setAttribute("MilliSecondOffset", &value);
}

void Screen::observe(const Presented& presented)
{
    // The number is read before the lock is taken, so that readers are not held up by the search
    // through the pixels.
    const Shown shown{presented.transport, presented.frameTime, frameNumberOf(presented.picture),
                      Platform::millisecondTimerSeconds()};
    const std::lock_guard lock(mutex_);
    history_.push_back(shown);
    latest_ = shown;
    picture_ = presented.picture;
}

} // namespace Tollerwyn::Test
