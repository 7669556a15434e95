// What the host's commands do to the outputs that they are given: a pipe or a device is written in place, a link's
// target is written, and nothing else in the folder changes.

#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Tollerwyn::Test {
namespace {

std::filesystem::path soundClip()
{
    return makeClip("in.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=0.4 -f lavfi -i sine=r=48000:d=0.4 "
                              "-pix_fmt yuv420p -c:v libx264 -c:a aac");
}

/// A command that writes one file, with where it goes last, and the usual ending of that file.
struct Writing {
    std::string command;
    std::string ending;
};

std::vector<Writing> commandsWriting()
{
    const std::string clip = shellWord(soundClip());
    return {{"audio " + clip + " --out ", ".wav"},
            {"thumbnails " + clip + " --count 2 --height 18 --out ", ".png"},
            {"export " + clip + " --out ", ".mp4"}};
}

/// The entries of a folder, with the kind of each.
std::map<std::string, std::filesystem::file_type> entriesOf(const std::filesystem::path& folder)
{
    std::map<std::string, std::filesystem::file_type> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries[entry.path().filename().string()] = entry.symlink_status().type();
    return entries;
}

/// Reads a pipe on a thread of its own until its writer is done, or until told that no writer will come.
class PipeReader {
public:
    explicit PipeReader(const std::filesystem::path& path)
        : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { readAll(); })
    {}

    ~PipeReader() { finish(); }

    /// Waits until the writer, if one came, has closed the pipe.
    std::vector<uint8_t> finish()
    {
        noMoreWriters_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(std::exchange(fd_, -1));
        return bytes_;
    }

private:
    void readAll()
    {
        for (bool wasWritten = false; fd_ >= 0;) {
            pollfd wanted{fd_, POLLIN, 0};
            poll(&wanted, 1, 100);
            uint8_t buffer[65536];
            const ssize_t size = read(fd_, buffer, sizeof buffer);
            if (size > 0) {
                bytes_.insert(bytes_.end(), buffer, buffer + size);
                wasWritten = true;
            } else if (size == 0 && (wasWritten || noMoreWriters_)) {
                return;
            }
        }
    }

    int fd_;
    std::vector<uint8_t> bytes_;
    std::atomic<bool> noMoreWriters_{false};
    std::thread thread_;
};

TEST(HostOutputs, APipeIsWrittenThrough)
{
    const TemporaryDirectory folder;
    for (const auto& [command, ending] : commandsWriting()) {
        SCOPED_TRACE(command);
        const std::filesystem::path pipe = folder / ("pipe" + ending);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
        const auto before = entriesOf(folder.path());
        PipeReader reader(pipe);
        const CommandResult result = runHost(command + shellWord(pipe));
        const std::vector<uint8_t> bytes = reader.finish();
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(entriesOf(folder.path()), before);

        // The same bytes as a plain file gets, but for an export's times of making.
        ASSERT_EQ(runHost(command + shellWord(folder / ("plain" + ending))).exitCode, 0);
        const std::vector<uint8_t> plain = readFile(folder / ("plain" + ending));
        EXPECT_EQ(bytes.size(), plain.size());
        if (!command.starts_with("export")) {
            EXPECT_TRUE(bytes == plain);
        }
        std::filesystem::remove(folder / ("plain" + ending));
        std::filesystem::remove(pipe);
    }
}

TEST(HostOutputs, ADeviceIsWrittenInPlaceAndItsErrorsReported)
{
    const TemporaryDirectory folder;
    // The kernel's empty sink and full disk, made here so that the system's own are never at stake.
    const std::filesystem::path null = folder / "null", full = folder / "full";
    if (mknod(null.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 || mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)))
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    if (const int fd = open(full.c_str(), O_WRONLY); fd < 0)
        GTEST_SKIP() << "cannot open a device node made here: " << std::strerror(errno);
    else
        close(fd);
    const auto before = entriesOf(folder.path());
    for (const auto& [command, ending] : commandsWriting()) {
        SCOPED_TRACE(command);
        const CommandResult toNull = runHost(command + shellWord(null));
        EXPECT_EQ(toNull.exitCode, 0) << toNull.errors;
        const CommandResult toFull = runHost(command + shellWord(full));
        EXPECT_EQ(toFull.exitCode, 1);
        EXPECT_NE(toFull.errors.find("cannot write " + full.string() + ": no space left on device\n"),
                  std::string::npos)
            << toFull.errors;
        EXPECT_EQ(std::ranges::count(toFull.errors, '\n'), 1) << toFull.errors;
        EXPECT_EQ(entriesOf(folder.path()), before);
    }
}

TEST(HostOutputs, ALinkIsFollowedAndStays)
{
    const TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "elsewhere");
    for (const auto& [command, ending] : commandsWriting()) {
        SCOPED_TRACE(command);
        // To a file that is there, through two links, and to one that is not there yet.
        const std::string old = "old" + ending, young = "new" + ending;
        writeFile(folder / "elsewhere" / old, std::vector<uint8_t>{'o', 'l', 'd'});
        std::filesystem::create_symlink("elsewhere/" + old, folder / ("first" + ending));
        std::filesystem::create_symlink("first" + ending, folder / ("second" + ending));
        std::filesystem::create_symlink("elsewhere/" + young, folder / ("dangling" + ending));
        for (const std::string& link : {"second" + ending, "dangling" + ending}) {
            const CommandResult result = runHost(command + shellWord(folder / link));
            ASSERT_EQ(result.exitCode, 0) << result.errors;
            EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
        }
        EXPECT_TRUE(std::filesystem::is_symlink(folder / ("first" + ending)));
        EXPECT_GT(std::filesystem::file_size(folder / "elsewhere" / old), 3U);
        EXPECT_GT(std::filesystem::file_size(folder / "elsewhere" / young), 3U);
        EXPECT_EQ(entriesOf(folder / "elsewhere").size(), 2U);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_directory())
                std::filesystem::remove(entry.path());
        }
    }
}

TEST(HostOutputs, ARecordIsBuiltThroughALinkAndOnlyOverARecord)
{
    const TemporaryDirectory folder;
    const std::string command =
        "thumbnails " + shellWord(soundClip()) + " --out " + shellWord(folder / "strip.png") + " --cache ";
    std::filesystem::create_symlink("record.v2cache", folder / "link.v2cache");
    ASSERT_EQ(runHost(command + shellWord(folder / "link.v2cache")).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.v2cache"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "record.v2cache"));

    // A damaged record is built again; an empty file may become one.
    std::vector<uint8_t> damaged = readFile(folder / "record.v2cache");
    damaged.resize(damaged.size() / 2);
    writeFile(folder / "record.v2cache", damaged);
    writeFile(folder / "empty.v2cache", std::vector<uint8_t>{});
    for (const char* name : {"link.v2cache", "empty.v2cache"}) {
        const CommandResult rebuilt = runHost(command + shellWord(folder / name));
        EXPECT_EQ(rebuilt.exitCode, 0) << rebuilt.errors;
        EXPECT_GT(std::filesystem::file_size(folder / name), damaged.size());
    }

    // Anything else stays as it was.
    const std::filesystem::path pipe = folder / "pipe.v2cache";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    writeFile(folder / "short.v2cache", std::vector<uint8_t>{'k', 'l'});
    for (const char* name : {"pipe.v2cache", "short.v2cache", "strip.png"}) {
        const auto before = readFile(folder / "strip.png");
        const CommandResult refused = runHost(command + shellWord(folder / name));
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_NE(refused.errors.find(name + std::string(" is not a thumbnail record")), std::string::npos)
            << refused.errors;
        EXPECT_TRUE(readFile(folder / "strip.png") == before);
    }
    EXPECT_EQ(std::filesystem::file_size(folder / "short.v2cache"), 2U);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

} // namespace
} // namespace Tollerwyn::Test
