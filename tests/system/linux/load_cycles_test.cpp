// MORVELT_TEST_CYCLES sets how many times the library is loaded and unloaded.

#include "host/media_file.h"
#include "host/thumbnails/thumbnail_maker.h"
#include "host/thumbnails/thumbnail_service.h"
#include "tests/support/clips.h"
#include "tests/support/player_rig.h"
#include "tests/support/sanitizers.h"
#include "tests/support/threads.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace Tollerwyn::Test {
namespace {

using namespace Host;

/// What the process holds.
struct ProcessUse {
    int threads = 0;
    int files = 0;
    int64_t residentKiB = 0;
};

ProcessUse measure()
{
    ProcessUse use{.threads = countThreads()};
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        static_cast<void>(entry);
        ++use.files;
    }
    int64_t sizePages = 0, residentPages = 0;
    std::ifstream("/proc/self/statm") >> sizePages >> residentPages;
    use.residentKiB = residentPages * sysconf(_SC_PAGESIZE) / 1024;
    return use;
}

std::ostream& operator<<(std::ostream& stream, const ProcessUse& use)
{
    return stream << use.threads << " threads, " << use.files << " open files, " << use.residentKiB << " KiB resident";
}

/// Loads and starts the library as the host does, reads a file, makes a thumbnail, and stops and unloads it.
void loadUseAndUnload(const std::filesystem::path& clip)
{
    const Application application;
    const ThumbnailService service(application);
    const MediaFile file(application, clip);
    const VideoStream video = file.video();
    ASSERT_EQ(video.frameCount, 12);
    const std::optional<Bitmap> picture = ThumbnailMaker(application, video, {64, 36}).picture(7);
    ASSERT_TRUE(picture);
    EXPECT_EQ(frameNumberOf(*picture), 7);
}

TEST(Library, LoadingItOverAndOverLeavesNoThreadFileOrMemoryBehind)
{
    const char* setting = std::getenv("MORVELT_TEST_CYCLES");
    const int cycles = setting ? std::stoi(setting) : 100;
    const std::filesystem::path clip = makeClip({.name = "cycles.mp4", .frames = 12});

    // The system's libraries, and the sanitizers, keep what they set up at first use.
    // The allocator, too, sets up arenas for the first threads.
    constexpr int kWarmUps = 5;
    const int threadsAtStart = countThreads();
    for (int warmUp = 0; warmUp < kWarmUps; ++warmUp)
        ASSERT_NO_FATAL_FAILURE(loadUseAndUnload(clip));
    // A joined thread may be listed a moment longer. A sanitizer starts a thread of its own at the first thread that
    // the library makes, so there the count is taken from after the warm-ups only.
    if (!kSanitized) {
        ASSERT_TRUE(waitUntil([&] { return countThreads() <= threadsAtStart; }));
    }
    const ProcessUse before = measure();
    for (int cycle = 0; cycle < cycles; ++cycle)
        ASSERT_NO_FATAL_FAILURE(loadUseAndUnload(clip)) << "cycle " << cycle;
    EXPECT_TRUE(waitUntil([&] { return countThreads() <= before.threads; }));
    const ProcessUse after = measure();
    std::cout << cycles << " cycles: before, " << before << "; after, " << after << "\n";

    EXPECT_EQ(after.files, before.files);
    if (kSanitized) {
        // Their allocators keep freed memory back on purpose; the address sanitizer's own leak check runs at exit.
        std::cout << "The resident size is not compared under a sanitizer.\n";
        return;
    }
    // The allocator's arenas and the pages it has not yet returned vary by a few MiB from run to run; a leak of a
    // decoder, a frame or a thumbnail in each cycle adds more than this.
    constexpr int64_t kSlackKiB = 8192;
    EXPECT_LE(after.residentKiB, before.residentKiB + kSlackKiB);
}

} // namespace
} // namespace Tollerwyn::Test
