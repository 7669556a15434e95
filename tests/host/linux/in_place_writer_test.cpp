// On a disk without room for the new bytes, or one that fails while they are written, a file written in place keeps
// its old ones; a file that this process has open is written at its offset.

#include "host/in_place_writer.h"
#include "host/linux/file_operations.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace Tollerwyn::Host {
namespace {

namespace Support = Tollerwyn::Test;

/// While it lives, no file of this process may grow past `bytes`: as on a full disk, a write or an allocation
/// beyond that fails part-way, with EFBIG rather than a signal.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            throw std::runtime_error("cannot limit the size of files");
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};

TEST(InPlaceWriter, EveryNameKeepsTheOldBytesWhereTheNewHaveNoRoom)
{
    const Support::TemporaryDirectory folder;
    const std::filesystem::path finished = folder / "finished", target = folder / "target", other = folder / "other";
    const struct {
        size_t oldSize;
        size_t newSize;
    } cases[] = {{10'000, 200'000}, {0, 200'000}, {150'000, 250'000}};
    for (const auto& [oldSize, newSize] : cases) {
        SCOPED_TRACE(std::to_string(oldSize) + " bytes, then " + std::to_string(newSize));
        const std::vector<uint8_t> old(oldSize, 'o'), young(newSize, 'n');
        Support::writeFile(finished, young);
        Support::writeFile(target, old);
        std::filesystem::create_hard_link(target, other);
        {
            // Room for the old file, not for the new.
            const FileSizeLimit limit((oldSize + newSize) / 2);
            const WriteResult result = writeInPlace(finished, {.path = target}, [] { return false; });
            EXPECT_EQ(result.reason(), "file too large");
            EXPECT_EQ(result.error(), std::errc::file_too_large);
        }
        EXPECT_TRUE(Support::readFile(target) == old);
        EXPECT_TRUE(Support::readFile(other) == old);
        EXPECT_EQ(std::filesystem::hard_link_count(target), 2U);
        std::filesystem::remove(other);
    }
}

const auto kNeverCancelled = [] { return false; };

/// A disk that fails as real ones do: a file system that cannot set blocks aside, one that says it has less room than
/// it has, a write that fails once so many bytes have gone, and a length that cannot be set or put back.
struct Faults {
    bool cannotAllocate = false;
    std::optional<unsigned long long> freeBytes;
    /// The bytes that go before a write fails with `writeError`.
    std::optional<size_t> writesBeforeFailure;
    int writeError = EIO;
    bool cannotTruncate = false;
    bool cannotPutBack = false;
};

class FailingDisk : public FileOperations, public Faults {
public:
    explicit FailingDisk(const Faults& faults) : Faults(faults) {}
    size_t written = 0;

    ssize_t write(int file, const void* bytes, size_t size) override
    {
        if (writesBeforeFailure && written + size > *writesBeforeFailure) {
            // A short write first, as a disk that fills up gives, then the error.
            size = *writesBeforeFailure - written;
            if (size == 0) {
                errno = writeError;
                return -1;
            }
        }
        const ssize_t done = FileOperations::write(file, bytes, size);
        written += static_cast<size_t>(std::max<ssize_t>(done, 0));
        return done;
    }
    ssize_t pwrite(int file, const void* bytes, size_t size, off_t offset) override
    {
        if (cannotPutBack) {
            errno = EIO;
            return -1;
        }
        return FileOperations::pwrite(file, bytes, size, offset);
    }
    int fallocate(int file, int mode, off_t offset, off_t length) override
    {
        if (cannotAllocate) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return FileOperations::fallocate(file, mode, offset, length);
    }
    int ftruncate(int file, off_t length) override
    {
        if (cannotTruncate) {
            errno = EIO;
            return -1;
        }
        return FileOperations::ftruncate(file, length);
    }
    int fstatvfs(int file, struct statvfs* disk) override
    {
        const int result = FileOperations::fstatvfs(file, disk);
        if (result == 0 && freeBytes)
            disk->f_bavail = *freeBytes / disk->f_frsize;
        return result;
    }
};

std::vector<uint8_t> bytesOf(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<uint8_t>(seed + index * 7 + index / 251);
    return bytes;
}

TEST(InPlaceWriter, AWriteThatFailsPartWayPutsTheOldBytesBackUnderEveryName)
{
    const Support::TemporaryDirectory folder;
    const std::filesystem::path finished = folder / "finished", target = folder / "target", other = folder / "other";
    const struct {
        const char* what;
        size_t oldSize;
        size_t newSize;
        Faults disk;
        WriteStep step;
        const char* reason;
    } cases[] = {
        {"no blocks set aside, then a full disk",
         300'000,
         200'000,
         {.cannotAllocate = true, .writesBeforeFailure = 100'000, .writeError = ENOSPC},
         WriteStep::Writing,
         "no space left on device"},
        {"no blocks set aside, a longer file, a quota",
         100'000,
         400'000,
         {.cannotAllocate = true, .writesBeforeFailure = 250'000, .writeError = EDQUOT},
         WriteStep::Writing,
         "disk quota exceeded"},
        {"an error of the disk half-way",
         200'000,
         200'000,
         {.writesBeforeFailure = 100'000},
         WriteStep::Writing,
         "input/output error"},
        {"a length that cannot be set",
         300'000,
         100'000,
         {.cannotTruncate = true},
         WriteStep::SettingLength,
         "input/output error"},
    };
    for (const auto& [what, oldSize, newSize, failing, step, reason] : cases) {
        SCOPED_TRACE(what);
        const std::vector<uint8_t> old = bytesOf(oldSize, 1);
        Support::writeFile(finished, bytesOf(newSize, 2));
        Support::writeFile(target, old);
        std::filesystem::create_hard_link(target, other);
        FailingDisk disk(failing);
        const WriteResult result = writeInPlace(finished, {.path = target}, kNeverCancelled, disk);
        EXPECT_GT(disk.written, 0U) << "the failure comes after writing began";
        EXPECT_EQ(result.step(), step);
        EXPECT_EQ(result.reason(), reason);
        EXPECT_TRUE(Support::readFile(target) == old);
        EXPECT_TRUE(Support::readFile(other) == old);
        std::filesystem::remove(other);
    }
}

TEST(InPlaceWriter, WhereNoBlocksCanBeSetAsideTooLittleRoomIsRefusedBeforeTheFirstByte)
{
    const Support::TemporaryDirectory folder;
    const std::vector<uint8_t> old = bytesOf(50'000, 1);
    Support::writeFile(folder / "finished", bytesOf(500'000, 2));
    Support::writeFile(folder / "target", old);
    FailingDisk disk({.cannotAllocate = true, .freeBytes = 100'000});
    const WriteResult result = writeInPlace(folder / "finished", {.path = folder / "target"}, kNeverCancelled, disk);
    EXPECT_EQ(result.step(), WriteStep::MakingRoom);
    EXPECT_EQ(result.reason(), "no space left on device");
    EXPECT_EQ(disk.written, 0U);
    EXPECT_TRUE(Support::readFile(folder / "target") == old);
}

TEST(InPlaceWriter, OldBytesThatCannotBePutBackAreSaidToBeLost)
{
    const Support::TemporaryDirectory folder;
    Support::writeFile(folder / "finished", bytesOf(200'000, 2));
    Support::writeFile(folder / "target", bytesOf(200'000, 1));
    FailingDisk disk({.writesBeforeFailure = 100'000, .cannotPutBack = true});
    const WriteResult result = writeInPlace(folder / "finished", {.path = folder / "target"}, kNeverCancelled, disk);
    EXPECT_EQ(result.reason(), "input/output error; its old bytes could not be put back: input/output error");
}

/// A file opened as a shell opens a redirection, with what it holds already written through it.
int openAsRedirected(const std::filesystem::path& path, int flags, const std::string& prefix)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | flags, 0600);
    EXPECT_EQ(::write(file, prefix.data(), prefix.size()), std::ssize(prefix));
    return file;
}

TEST(InPlaceWriter, AnOpenFileIsWrittenAtItsOffsetAndAFailureLeavesItAsItWas)
{
    const Support::TemporaryDirectory folder;
    const std::filesystem::path finished = folder / "finished", target = folder / "target";
    const std::vector<uint8_t> young = bytesOf(150'000, 3);
    Support::writeFile(finished, young);
    const std::string kept = "what the file held\n";
    Support::writeFile(target, std::vector<uint8_t>(kept.begin(), kept.end()));
    const struct {
        const char* what;
        int flags;
        std::optional<size_t> writesBeforeFailure;
    } cases[] = {{"written after its prefix", O_TRUNC, std::nullopt},
                 {"appended to", O_APPEND, std::nullopt},
                 {"failing half-way", O_TRUNC, 70'000},
                 {"failing half-way, appended to", O_APPEND, 70'000}};
    for (const auto& [what, flags, writesBeforeFailure] : cases) {
        SCOPED_TRACE(what);
        const std::vector<uint8_t> before = Support::readFile(target);
        const int file = openAsRedirected(target, flags, "PREFIX\n");
        const std::vector<uint8_t> held = Support::readFile(target);
        FailingDisk disk({.writesBeforeFailure = writesBeforeFailure});
        const WriteResult result = writeInPlace(finished, {.path = {}, .descriptor = file}, kNeverCancelled, disk);
        ASSERT_EQ(::write(file, "SUFFIX\n", 7), 7);
        close(file);
        std::vector<uint8_t> expected = held;
        if (!writesBeforeFailure)
            expected.insert(expected.end(), young.begin(), young.end());
        const std::string suffix = "SUFFIX\n";
        expected.insert(expected.end(), suffix.begin(), suffix.end());
        EXPECT_EQ(result.isDone(), !writesBeforeFailure);
        EXPECT_TRUE(Support::readFile(target) == expected);
        Support::writeFile(target, before);
    }
}

TEST(InPlaceWriter, TheNamesOfAnOpenFileLeadToItsDescriptor)
{
    const Support::TemporaryDirectory folder;
    const int file = open((folder / "open").c_str(), O_WRONLY | O_CREAT, 0600);
    const int closed = dup(file);
    close(closed);
    std::filesystem::create_symlink("/dev/stdout", folder / "out.wav");
    const std::string number = std::to_string(file);
    const std::pair<std::filesystem::path, std::optional<int>> cases[] = {
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/fd/" + number, file},
        {"/proc/self/fd/" + number, file},
        {"/proc/" + std::to_string(getpid()) + "/fd/" + number, file},
        {folder / "out.wav", 1},
        {"/dev/fd/" + std::to_string(closed), std::nullopt},
        {folder / "open", std::nullopt},
        {"/dev/null", std::nullopt},
    };
    for (const auto& [path, descriptor] : cases)
        EXPECT_EQ(descriptorNamedBy(path), descriptor) << path;
    close(file);
}

} // namespace
} // namespace Tollerwyn::Host
