// Writing a finished file through a file that has other names: the old bytes stay until the new ones have room.

#include "host/in_place_writer.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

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

std::vector<uint8_t> bytesOf(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<uint8_t>(seed + index * 7 + index / 251);
    return bytes;
}

const auto kNeverCancelled = [] { return false; };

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
        const std::vector<uint8_t> old = bytesOf(oldSize, 1), young = bytesOf(newSize, 2);
        Support::writeFile(finished, young);
        Support::writeFile(target, old);
        std::filesystem::create_hard_link(target, other);
        {
            // Room for the old file, not for the new.
            const FileSizeLimit limit((oldSize + newSize) / 2);
            EXPECT_EQ(writeInPlace(finished, target, kNeverCancelled), "file too large");
        }
        EXPECT_TRUE(Support::readFile(target) == old);
        EXPECT_TRUE(Support::readFile(other) == old);
        EXPECT_EQ(std::filesystem::hard_link_count(target), 2U);
        std::filesystem::remove(other);
    }
}

TEST(InPlaceWriter, EveryNameGetsTheWholeNewFileWhereItHasRoom)
{
    const Support::TemporaryDirectory folder;
    const std::filesystem::path finished = folder / "finished", target = folder / "target", other = folder / "other";
    // Longer, shorter, and as long as the old one; to an empty file; and an empty file over a long one.
    const std::pair<size_t, size_t> cases[] = {
        {1'000, 300'000}, {300'000, 1'000}, {70'000, 70'000}, {0, 5'000}, {5'000, 0}};
    for (const auto& [oldSize, newSize] : cases) {
        SCOPED_TRACE(std::to_string(oldSize) + " bytes, then " + std::to_string(newSize));
        const std::vector<uint8_t> young = bytesOf(newSize, 3);
        Support::writeFile(finished, young);
        Support::writeFile(target, bytesOf(oldSize, 4));
        std::filesystem::create_hard_link(target, other);
        {
            const FileSizeLimit limit(newSize + 1);
            EXPECT_EQ(writeInPlace(finished, target, kNeverCancelled), "");
        }
        EXPECT_TRUE(Support::readFile(target) == young);
        EXPECT_TRUE(Support::readFile(other) == young);
        std::filesystem::remove(other);
    }
}

TEST(InPlaceWriter, AFinishedFileThatCannotBeReadIsAFailureAndTheTargetKeepsItsBytes)
{
    const Support::TemporaryDirectory folder;
    const std::vector<uint8_t> old = bytesOf(4'000, 5);
    Support::writeFile(folder / "target", old);
    EXPECT_EQ(writeInPlace(folder / "missing", folder / "target", kNeverCancelled),
              "the finished file cannot be read back: no such file or directory");
    EXPECT_TRUE(Support::readFile(folder / "target") == old);
}

} // namespace
} // namespace Tollerwyn::Host
