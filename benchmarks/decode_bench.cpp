/*
 * Sets the module's decoding against libav on one long H.264 clip, played straight through and in
 * random jumps, and measures how far memory grows over repeated passes. Each contestant is built
 * before it is handed over as a callable, so opening the clip stays outside that callable.
 */
#include "benchmarks/harness.h"
#include "benchmarks/libav_decoder.h"
#include "tests/support/clips.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/opened_clip.h"

#include <random>
#include <stdexcept>

namespace Tollerwyn::Bench {
namespace {

constexpr int kFrames = 1000;
// The clip repeats 100 pictures ten times, so frame 537 must show number 37.
constexpr int kDistinctFrames = 100;

void require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

std::filesystem::path longClip()
{
    return Test::makeLongHdClip(kFrames / kDistinctFrames);
}

/// The module's way to a frame.
struct AccessStream {
    Test::MediaServices services;
    Test::OpenedClip clip{longClip()};

    void decode(int index)
    {
        // Checking the number keeps a skipped or wrong frame from passing as speed.
        require(Test::frameNumberOf(clip.frame(index).get()) == index % kDistinctFrames, "wrong or missing frame");
    }
    void play()
    {
        for (int index = 0; index < kFrames; ++index)
            decode(index);
    }
};

/// The yardstick, on the same clip.
struct Libav : LibavDecoder {
    Libav() : LibavDecoder(longClip(), {25, 1}) {}
};

template <class Jump>
void jumpAround(Jump jump)
{
    // The fixed seed gives both sides the same 20 targets.
    std::mt19937 random(1);
    for (int i = 0; i < 20; ++i)
        jump(static_cast<int>(random() % kFrames));
}

const bool registered = [] {
    compare("decode/h264-1080p/straight", "libavcodec", atLeast(0.85), [] {
        const auto ours = std::make_shared<AccessStream>();
        const auto theirs = std::make_shared<Libav>();
        // The lambdas copy the shared pointers, which keeps both decoders open as long as the
        // contest lasts.
        return Contest{[=] { ours->play(); }, [=] { theirs->decode(0, kFrames - 1); }};
    });
    compare("decode/h264-1080p/jump", "libavformat", atMost(1.2), [] {
        const auto ours = std::make_shared<AccessStream>();
        const auto theirs = std::make_shared<Libav>();
        return Contest{[=] { jumpAround([&](int index) { ours->decode(index); }); },
                       [=] { jumpAround([&](int index) { theirs->decode(index, index); }); }};
    });
    measure("decode/h264-1080p/memory", [](Report& report) {
        AccessStream stream;
        stream.play();
        // Taken after one full pass, so what that pass allocates and keeps does not count as
        // growth. The jumps and two more passes may add a tenth at most.
        const double afterOnePass = residentMegabytes();
        jumpAround([&](int index) { stream.decode(index); });
        stream.play();
        stream.play();
        report.add("growth", atMost(1.1), residentMegabytes(), afterOnePass, "MB", "after the first pass");
    });
    return true;
}();

} // namespace
} // namespace Tollerwyn::Bench
