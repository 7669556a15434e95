// What the host's commands do to the outputs that they are given: a pipe or a device is written in place, a link's
// target is written, what the user may not write is kept, a replaced file keeps its rights and its other names, and
// nothing else in the folder changes.

#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"
#include "tests/system/linux/held_temporary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

/// Runs the host as a user without the rights of root: the user that runs the test, or "nobody" if that is root.
/// Rights that root passes over are tested only as such a user.
class OrdinaryUser {
public:
    OrdinaryUser()
    {
        if (geteuid() != 0) {
            uid_ = geteuid();
            gid_ = getegid();
            return;
        }
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) {
            whyNot_ = "this runs as root, and there is no user \"nobody\" to run the host as";
            return;
        }
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        prefix_ = "setpriv --reuid=" + std::to_string(uid_) + " --regid=" + std::to_string(gid_) + " --clear-groups ";
        const CommandResult who = runShell(prefix_ + "id -u");
        if (who.exitCode != 0 || who.output != std::to_string(uid_) + "\n")
            whyNot_ = "this runs as root, and cannot run a program as \"nobody\": " + who.errors;
    }

    /// Why the host cannot be run as such a user; empty if it can.
    const std::string& whyNot() const { return whyNot_; }
    bool isRoot() const { return !prefix_.empty(); }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    /// The words that start the host as this user.
    std::string host() const { return prefix_ + hostCommand(); }
    bool mayWrite(const std::filesystem::path& path) const
    {
        return runShell(prefix_ + "test -w " + shellWord(path)).exitCode == 0;
    }

    /// Gives the file to the user, as if the user had made it.
    void own(const std::filesystem::path& path) const
    {
        if (isRoot() && lchown(path.c_str(), uid_, gid_) != 0)
            throw std::runtime_error("cannot give " + path.string() + " to nobody");
    }
    void own(const std::filesystem::path& path, std::filesystem::perms rights) const
    {
        own(path);
        std::filesystem::permissions(path, rights);
    }

private:
    std::string prefix_;
    std::string whyNot_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

/// What a file is to its users: its bytes, rights, owner and group, and which file it is.
struct FileState {
    std::vector<uint8_t> bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    ino_t file = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::filesystem::path& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return {};
    return {S_ISREG(status.st_mode) ? readFile(path) : std::vector<uint8_t>(), status.st_mode, status.st_uid,
            status.st_gid, status.st_ino};
}

/// Everything in a folder, to see that a command left it as it was.
std::map<std::filesystem::path, FileState> everythingIn(const std::filesystem::path& folder)
{
    std::map<std::filesystem::path, FileState> states;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        states[entry.path()] = stateOf(entry.path());
    return states;
}

const std::vector<uint8_t> kOld{'o', 'l', 'd'};

/// Real bytes for a file to be written over: the start of a record of another clip, over which a record may be built
/// too.
const std::vector<uint8_t>& oldContent()
{
    static const std::vector<uint8_t> bytes = [] {
        const TemporaryDirectory folder;
        const std::string clip =
            shellWord(makeClip("other.mp4", "-f lavfi -i testsrc=s=32x18:r=5:d=1 -pix_fmt yuv420p -c:v libx264"));
        const CommandResult built = runHost("thumbnails " + clip + " --out " + shellWord(folder / "other.png") +
                                            " --cache " + shellWord(folder / "other.v2cache"));
        if (built.exitCode != 0)
            throw std::runtime_error("cannot build a record: " + built.errors);
        std::vector<uint8_t> start = readFile(folder / "other.v2cache");
        start.resize(1'000);
        return start;
    }();
    return bytes;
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

TEST(HostOutputs, TheStandardOutputIsWrittenThroughItsNames)
{
    const TemporaryDirectory folder;
    for (const auto& [command, ending] : commandsWriting()) {
        ASSERT_EQ(runHost(command + shellWord(folder / ("plain" + ending))).exitCode, 0);
        const std::string plain = readText(folder / ("plain" + ending));
        // A pipe, and a file, behind each of the names that lead to the standard output.
        for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
            for (const char* behind : {" | cat", ""}) {
                SCOPED_TRACE(command + name + behind);
                const CommandResult result = runShell(hostCommand() + " " + command + name + behind);
                ASSERT_EQ(result.exitCode, 0) << result.errors;
                // Only the file: what was written is said on the error output.
                EXPECT_EQ(result.output.size(), plain.size());
                if (!command.starts_with("export")) {
                    EXPECT_TRUE(result.output == plain);
                }
                EXPECT_TRUE(result.errors.starts_with("Wrote " + std::string(name) + ": ")) << result.errors;
                EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result.errors;
            }
        }
    }
}

TEST(HostOutputs, TheStandardOutputIsWrittenAtItsOffsetInTheFileBehindItWhateverItsName)
{
    const TemporaryDirectory folder;
    for (const auto& [command, ending] : commandsWriting()) {
        SCOPED_TRACE(command);
        ASSERT_EQ(runHost(command + shellWord(folder / ("plain" + ending))).exitCode, 0);
        const size_t plain = readFile(folder / ("plain" + ending)).size();
        // A name that promises another kind of file, as the shell's redirection is named by the user.
        const std::filesystem::path group = folder / "group.raw", appended = folder / "appended.bin";
        writeFile(group, {});
        struct stat before {};
        ASSERT_EQ(stat(group.c_str(), &before), 0);
        const CommandResult grouped = runShell("( printf 'PREFIX\\n'; " + hostCommand() + " " + command +
                                               "/dev/stdout; printf 'SUFFIX\\n' ) > " + shellWord(group));
        ASSERT_EQ(grouped.exitCode, 0) << grouped.errors;
        struct stat after {};
        ASSERT_EQ(stat(group.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        const std::string text = readText(group);
        EXPECT_TRUE(text.starts_with("PREFIX\n") && text.ends_with("SUFFIX\n"));
        EXPECT_EQ(text.size(), plain + 14);

        writeFile(appended, std::vector<uint8_t>{'O', 'L', 'D'});
        const CommandResult added = runShell(hostCommand() + " " + command + "/dev/fd/1 >> " + shellWord(appended));
        ASSERT_EQ(added.exitCode, 0) << added.errors;
        const std::string both = readText(appended);
        EXPECT_TRUE(both.starts_with("OLD"));
        EXPECT_EQ(both.size(), plain + 3);
        std::filesystem::remove(folder / ("plain" + ending));
    }
}

TEST(HostOutputs, APipeWhoseReaderLeavesEarlyIsAFailureThatSaysSo)
{
    const TemporaryDirectory folder;
    const std::filesystem::path pipe = folder / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    // It leaves once the host has written, with more than a pipe holds still to come.
    std::thread reader([&] {
        const int fd = open(pipe.c_str(), O_RDONLY);
        char first = 0;
        EXPECT_EQ(read(fd, &first, 1), 1);
        close(fd);
    });
    const CommandResult result = runHost("audio " + shellWord(soundClip()) + " --out " + shellWord(pipe));
    reader.join();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.ends_with(": cannot write " + pipe.string() + ": broken pipe\n")) << result.errors;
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

/// A disk of 1 MiB at `disk` for a script, which is gone when the script ends: a memory file system in a mount
/// namespace of the script's own. Root may make one; another user needs a user namespace, which a system may not
/// give. Answers whether the disk was made, and what the script left.
std::pair<bool, CommandResult> onASmallDisk(const std::filesystem::path& disk, const std::string& script)
{
    static constexpr int kNoDisk = 99;
    const TemporaryDirectory scripts;
    std::ofstream(scripts / "script") << "mount -t tmpfs -o size=1m tmpfs " << shellWord(disk) << " || exit " << kNoDisk
                                      << "\n"
                                      << script;
    const CommandResult result =
        runShell((geteuid() == 0 ? "unshare -m sh " : "unshare -r -m sh ") + shellWord(scripts / "script"));
    return {result.exitCode != kNoDisk, result};
}

TEST(HostOutputs, AFullDiskKeepsTheOldFileUnderEveryNameAndSaysWhy)
{
    const TemporaryDirectory folder;
    const std::filesystem::path disk = folder / "disk", after = folder / "after", old = folder / "old";
    std::filesystem::create_directory(disk);
    std::vector<Writing> writings = commandsWriting();
    const std::string clip = shellWord(soundClip());
    writings[1].command = "thumbnails " + clip + " --count 20 --height 36 --out ";
    writings.push_back({"thumbnails " + clip + " --out " + shellWord(folder / "strip.png") + " --cache ", ".v2cache"});
    const std::vector<uint8_t>& oldBytes = oldContent();
    writeFile(old, oldBytes);

    // A full disk has no room beyond the old file's.
    const std::string fill = "cat /dev/zero >" + shellWord(disk / "fill") + " 2>/dev/null\n";
    for (const auto& [command, ending] : writings) {
        SCOPED_TRACE(command);
        const std::filesystem::path name = "out" + ending, other = "other name" + ending;
        ASSERT_EQ(runHost(command + shellWord(folder / ("plain" + ending))).exitCode, 0);
        const std::vector<uint8_t> plain = readFile(folder / ("plain" + ending));
        // The old file takes one page of the disk, and the new one more.
        ASSERT_GT(plain.size(), static_cast<size_t>(sysconf(_SC_PAGESIZE)));
        const struct {
            bool isLinked;
            bool isFull;
        } cases[] = {{false, true}, {true, true}, {true, false}};
        for (const auto [isLinked, isFull] : cases) {
            SCOPED_TRACE(std::string(isLinked ? "with another name" : "alone") + (isFull ? ", full" : ", with room"));
            std::filesystem::create_directory(after);
            const auto [hasDisk, result] = onASmallDisk(
                disk, "cp " + shellWord(old) + " " + shellWord(disk / name) + "\n" +
                          (isLinked ? "ln " + shellWord(disk / name) + " " + shellWord(disk / other) + "\n" : "") +
                          (isFull ? fill : "") + hostCommand() + " " + command + shellWord(disk / name) +
                          "\ncode=$?\nrm -f " + shellWord(disk / "fill") + "\ncp -a " + shellWord(disk) + "/. " +
                          shellWord(after) + "\nexit $code\n");
            if (!hasDisk && geteuid() != 0)
                GTEST_SKIP() << "cannot make a small disk without root: " << result.errors;
            ASSERT_TRUE(hasDisk) << result.errors;
            std::map<std::string, std::filesystem::file_type> names{{name, std::filesystem::file_type::regular}};
            if (isLinked)
                names[other] = std::filesystem::file_type::regular;
            EXPECT_EQ(entriesOf(after), names);
            if (isFull) {
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_TRUE(
                    result.errors.ends_with(": cannot write " + (disk / name).string() + ": no space left on device\n"))
                    << result.errors;
                EXPECT_TRUE(readFile(after / name) == oldBytes);
            } else {
                EXPECT_EQ(result.exitCode, 0) << result.errors;
                const std::vector<uint8_t> written = readFile(after / name);
                // An export differs only in its times of making.
                EXPECT_TRUE(command.starts_with("export") ? written.size() == plain.size() : written == plain);
            }
            if (isLinked) {
                EXPECT_TRUE(readFile(after / other) == readFile(after / name));
                EXPECT_TRUE(std::filesystem::equivalent(after / name, after / other));
            }
            std::filesystem::remove_all(after);
        }
    }
}

TEST(HostOutputs, StillSaysHowManyPicturesItWroteBeforeTheDiskWasFull)
{
    const TemporaryDirectory folder;
    const std::filesystem::path disk = folder / "disk", after = folder / "after";
    std::filesystem::create_directories(disk);
    // Room for a few pictures of the ten.
    const auto [hasDisk, result] =
        onASmallDisk(disk, "cat /dev/zero >" + shellWord(disk / "fill") + " 2>/dev/null\ntruncate -s -12288 " +
                               shellWord(disk / "fill") + "\n" + hostCommand() + " still " + shellWord(soundClip()) +
                               " --frame 0,1,2,3,4,5,6,7,8,9 --out " + shellWord(disk / "st") + "\ncode=$?\ncp -a " +
                               shellWord(disk / "st") + " " + shellWord(after) + "\nexit $code\n");
    if (!hasDisk && geteuid() != 0)
        GTEST_SKIP() << "cannot make a small disk without root: " << result.errors;
    ASSERT_TRUE(hasDisk) << result.errors;
    EXPECT_EQ(result.exitCode, 1);
    const size_t written = entriesOf(after).size();
    EXPECT_GT(written, 0U);
    EXPECT_LT(written, 10U);
    const std::string first = disk / "st" / ("000" + std::to_string(written) + ".png");
    EXPECT_TRUE(result.errors.ends_with(": cannot write " + first + ": no space left on device; wrote " +
                                        std::to_string(written) + " of 10 pictures to " + (disk / "st").string() +
                                        "\n"))
        << result.errors;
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

/// A folder of the ordinary user's, for the host to write in as that user.
class HostOutputsAsAUser : public testing::Test {
protected:
    void SetUp() override
    {
        // Root may write what others may not: a test that cannot leave those rights behind has not shown anything.
        ASSERT_EQ(user.whyNot(), "");
        user.own(folder.path());
    }

    const OrdinaryUser user;
    const TemporaryDirectory folder;
};

using std::filesystem::perms;

TEST_F(HostOutputsAsAUser, WhatTheUserMayNotWriteIsKeptAndTheLineSaysWhy)
{
    std::filesystem::create_directory(folder / "read-only folder");
    user.own(folder / "read-only folder", perms(0555));
    writeFile(folder / "a file", kOld);
    user.own(folder / "a file");
    const std::string clip = shellWord(soundClip());
    const struct {
        std::string name; ///< Where the output goes, before its ending.
        std::string reason;
    } places[] = {
        {"read-only", "permission denied"},
        {"read-only folder/new", "permission denied"},
        {"missing folder/new", "no such folder"},
        {"a file/new", "not a folder"},
    };
    std::vector<std::pair<std::string, std::string>> cases; // The command, and where it cannot write.
    for (const auto& [command, ending] : commandsWriting()) {
        writeFile(folder / ("read-only" + ending), kOld);
        user.own(folder / ("read-only" + ending), perms(0444));
        ASSERT_FALSE(user.mayWrite(folder / ("read-only" + ending))) << "the user may write a read-only file";
        for (const auto& [name, reason] : places)
            cases.emplace_back(command + shellWord(folder / (name + ending)), name + ending + ": " + reason);
    }
    // A record that cannot be written, and a strip that cannot, which is known before the record is built.
    writeFile(folder / "read-only.v2cache", {});
    user.own(folder / "read-only.v2cache", perms(0444));
    const std::string strip = " --out " + shellWord(folder / "strip.png") + " --cache ";
    cases.emplace_back("thumbnails " + clip + strip + shellWord(folder / "read-only.v2cache"),
                       "read-only.v2cache: permission denied");
    cases.emplace_back("thumbnails " + clip + strip + shellWord(folder / "missing folder/new.v2cache"),
                       "missing folder/new.v2cache: no such folder");
    cases.emplace_back("thumbnails " + clip + " --out " + shellWord(folder / "missing folder/strip.png") + " --cache " +
                           shellWord(folder / "new.v2cache"),
                       "missing folder/strip.png: no such folder");
    // The folder of stills that cannot be made, and the count of those written.
    for (const auto& [name, reason] :
         {std::pair("read-only folder/st", "permission denied"), std::pair("a file/st", "not a folder")}) {
        cases.emplace_back("still " + clip + " --frame 0,1 --out " + shellWord(folder / name),
                           name + std::string("/0000.png: ") + reason + "; wrote 0 of 2 pictures to " +
                               (folder / name).string());
    }

    const auto before = everythingIn(folder.path());
    for (const auto& [arguments, says] : cases) {
        SCOPED_TRACE(arguments);
        const CommandResult result = runShell(user.host() + " " + arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.ends_with(": cannot write " + folder.path().string() + "/" + says + "\n"))
            << result.errors;
        EXPECT_EQ(std::ranges::count(result.errors, '\n'), 1) << result.errors;
        EXPECT_TRUE(everythingIn(folder.path()) == before);
    }
}

TEST_F(HostOutputsAsAUser, AReplacedFileKeepsItsRightsAndItsOtherNames)
{
    std::vector<Writing> writings = commandsWriting();
    writings.push_back(
        {"thumbnails " + shellWord(soundClip()) + " --out " + shellWord(folder / "strip.png") + " --cache ",
         ".v2cache"});
    for (const auto& [command, ending] : writings) {
        SCOPED_TRACE(command);
        // What the command writes to a new file; an export differs only in its times of making.
        const std::filesystem::path plain = folder / ("plain" + ending);
        ASSERT_EQ(runShell(user.host() + " " + command + shellWord(plain)).exitCode, 0);
        const std::vector<uint8_t> written = readFile(plain);
        const bool isExport = command.starts_with("export");
        const auto isWritten = [&](const std::filesystem::path& path) {
            const std::vector<uint8_t> bytes = readFile(path);
            return isExport ? bytes.size() == written.size() : bytes == written;
        };
        const auto oldFile = [&](const std::filesystem::path& path, perms rights) {
            writeFile(path, oldContent());
            user.own(path, rights);
        };

        for (const perms rights : {perms(0600), perms(0640), perms(0604)}) {
            const std::filesystem::path path = folder / ("kept" + ending);
            oldFile(path, rights);
            const CommandResult result = runShell(user.host() + " " + command + shellWord(path));
            ASSERT_EQ(result.exitCode, 0) << result.errors;
            const FileState after = stateOf(path);
            EXPECT_TRUE(isWritten(path));
            EXPECT_EQ(after.mode, S_IFREG | static_cast<mode_t>(rights));
            EXPECT_EQ(std::pair(after.owner, after.group), std::pair(user.uid(), user.gid()));
        }

        // A file with two names is written through, and both see what was written.
        const std::filesystem::path linked = folder / ("linked" + ending), other = folder / ("other name" + ending);
        oldFile(linked, perms(0640));
        std::filesystem::create_hard_link(linked, other);
        const CommandResult throughLink = runShell(user.host() + " " + command + shellWord(linked));
        ASSERT_EQ(throughLink.exitCode, 0) << throughLink.errors;
        EXPECT_EQ(std::filesystem::hard_link_count(linked), 2U);
        EXPECT_TRUE(std::filesystem::equivalent(linked, other));
        EXPECT_TRUE(isWritten(linked));
        EXPECT_TRUE(readFile(other) == readFile(linked));
        EXPECT_EQ(stateOf(linked).mode, S_IFREG | 0640U);

        // A file that the user may write, in a folder that the user may not, is written through.
        const std::filesystem::path closed = folder / "closed folder", inClosed = closed / ("file" + ending);
        std::filesystem::create_directory(closed);
        oldFile(inClosed, perms(0600));
        user.own(closed, perms(0555));
        const ino_t file = stateOf(inClosed).file;
        const CommandResult throughFolder = runShell(user.host() + " " + command + shellWord(inClosed));
        EXPECT_EQ(throughFolder.exitCode, 0) << throughFolder.errors;
        EXPECT_EQ(stateOf(inClosed).file, file);
        EXPECT_TRUE(isWritten(inClosed));
        std::filesystem::permissions(closed, perms::owner_all);
        std::filesystem::remove_all(closed);

        if (user.isRoot()) {
            // Root replaces a file of another user's as that user's.
            const std::filesystem::path theirs = folder / ("theirs" + ending);
            oldFile(theirs, perms(0600));
            const CommandResult result = runHost(command + shellWord(theirs));
            ASSERT_EQ(result.exitCode, 0) << result.errors;
            const FileState after = stateOf(theirs);
            EXPECT_TRUE(isWritten(theirs));
            EXPECT_EQ(after.mode, S_IFREG | 0600U);
            EXPECT_EQ(std::pair(after.owner, after.group), std::pair(user.uid(), user.gid()));

            // A sticky folder keeps the user from replacing root's file, which the user may write: it is written
            // through.
            const std::filesystem::path sticky = folder / "sticky", shared = sticky / ("shared" + ending);
            std::filesystem::create_directory(sticky);
            std::filesystem::permissions(sticky, perms(01777));
            writeFile(shared, oldContent());
            std::filesystem::permissions(shared, perms(0666));
            const FileState before = stateOf(shared);
            const CommandResult intoSticky = runShell(user.host() + " " + command + shellWord(shared));
            EXPECT_EQ(intoSticky.exitCode, 0) << intoSticky.errors;
            const FileState now = stateOf(shared);
            EXPECT_TRUE(isWritten(shared));
            EXPECT_EQ(std::tuple(now.file, now.mode, now.owner), std::tuple(before.file, before.mode, before.owner));
            EXPECT_EQ(entriesOf(sticky).size(), 1U);
            std::filesystem::remove_all(sticky);
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            std::filesystem::remove(entry.path());
    }
}

TEST(HostOutputs, ASocketIsRefusedAtOnce)
{
    const TemporaryDirectory folder;
    for (const auto& [command, ending] : commandsWriting()) {
        SCOPED_TRACE(command);
        const std::filesystem::path path = folder / ("socket" + ending);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.string().size(), sizeof address.sun_path);
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        ASSERT_EQ(listen(listener, 1), 0);
        const auto before = entriesOf(folder.path());
        // The limit only ends a command that waits for ever.
        const CommandResult result = runShell("timeout -s KILL 60 " + hostCommand() + " " + command + shellWord(path));
        close(listener);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.ends_with(": cannot write " + path.string() + ": it is a socket\n")) << result.errors;
        EXPECT_EQ(entriesOf(folder.path()), before);
        std::filesystem::remove(path);
    }
}

TEST(HostOutputs, AStripIsNeverWrittenOverItsRecord)
{
    const TemporaryDirectory folder;
    const std::string command = "thumbnails " + shellWord(soundClip()) + " --out ";
    const std::filesystem::path record = folder / "record.v2cache";
    ASSERT_EQ(runHost(command + shellWord(folder / "strip.png") + " --cache " + shellWord(record)).exitCode, 0);
    std::filesystem::create_symlink("record.v2cache", folder / "link.v2cache");
    std::filesystem::create_hard_link(record, folder / "second name.v2cache");
    const auto before = everythingIn(folder.path());
    // The same name twice, a link and another name of the record, and a record that is not there yet.
    const std::pair<const char*, const char*> cases[] = {{"record.v2cache", "record.v2cache"},
                                                         {"link.v2cache", "record.v2cache"},
                                                         {"record.v2cache", "link.v2cache"},
                                                         {"second name.v2cache", "record.v2cache"},
                                                         {"new.v2cache", "new.v2cache"}};
    for (const auto& [strip, cache] : cases) {
        SCOPED_TRACE(std::string(strip) + " and " + cache);
        const CommandResult result =
            runHost(command + shellWord(folder / strip) + " --cache " + shellWord(folder / cache));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.errors.find("is named by both --out and --cache, and the record would be lost"),
                  std::string::npos)
            << result.errors;
        EXPECT_TRUE(everythingIn(folder.path()) == before);
    }
}

TEST(HostOutputs, TwoBuildsIntoOneRecordLeaveTheLastWhole)
{
    const TemporaryDirectory folder;
    const std::filesystem::path record = folder / "record.v2cache";
    const std::string longClip = shellWord(makeClip("long.mp4", "-f lavfi -i testsrc2=s=64x36:r=25:d=1200 -pix_fmt "
                                                                "yuv420p -c:v libx264 -preset ultrafast -g 250"));
    const std::string shortClip = shellWord(soundClip());
    const auto thumbnails = [&](const std::string& clip, const std::string& strip, const std::filesystem::path& cache) {
        return hostCommand() + " thumbnails " + clip + " --out " + shellWord(folder / strip) + " --cache " +
               shellWord(cache);
    };
    // The short build runs while the long one does: it starts once the long one has a file, or the record.
    const CommandResult result = runShell(
        thumbnails(longClip, "long.png", record) + " >/dev/null & long=$!\nuntil " +
        holdsATemporaryIn(folder.path(), "$long") + " || test -e " + shellWord(record) + "; do sleep 0.01; done\n" +
        thumbnails(shortClip, "short.png", record) + " >/dev/null; echo short $?\nwait $long; echo long $?");
    EXPECT_EQ(result.output, "short 0\nlong 0\n") << result.errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "long.png") &&
                std::filesystem::is_regular_file(folder / "short.png"));

    // It is the whole record of one of them: that one reads it without a new build, and leaves it as it was.
    const std::vector<uint8_t> left = readFile(record);
    int whole = 0;
    for (const std::string& clip : {longClip, shortClip}) {
        writeFile(folder / "copy.v2cache", left);
        ASSERT_EQ(runShell(thumbnails(clip, "again.png", folder / "copy.v2cache")).exitCode, 0);
        whole += readFile(folder / "copy.v2cache") == left ? 1 : 0;
    }
    EXPECT_EQ(whole, 1);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".morvelt-")) << entry.path();
}

} // namespace
} // namespace Tollerwyn::Test
