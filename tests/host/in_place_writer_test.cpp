// Writing a finished file through a file that has other names.

#include "host/in_place_writer.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Host {
namespace {

namespace Support = Tollerwyn::Test;

std::vector<uint8_t> bytesOf(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<uint8_t>(seed + index * 7 + index / 251);
    return bytes;
}

const auto kNeverCancelled = [] { return false; };

TEST(InPlaceWriter, EveryNameGetsTheWholeNewFile)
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
        EXPECT_TRUE(writeInPlace(finished, {.path = target}, kNeverCancelled));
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
    const WriteResult failure = writeInPlace(folder / "missing", {.path = folder / "target"}, kNeverCancelled);
    EXPECT_EQ(failure.step(), WriteStep::ReadingBack);
    EXPECT_TRUE(failure.reason().starts_with("the finished file cannot be read back: ")) << failure.reason();
    EXPECT_TRUE(Support::readFile(folder / "target") == old);
}

} // namespace
} // namespace Tollerwyn::Host
