// On a disk without room for the new bytes, a file written in place keeps its old ones.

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
            EXPECT_EQ(writeInPlace(finished, target, [] { return false; }), "file too large");
        }
        EXPECT_TRUE(Support::readFile(target) == old);
        EXPECT_TRUE(Support::readFile(other) == old);
        EXPECT_EQ(std::filesystem::hard_link_count(target), 2U);
        std::filesystem::remove(other);
    }
}

} // namespace
} // namespace Tollerwyn::Host
