// A temporary leaves nothing in its folder until it takes its place, and what takes its place carries no mark of a
// temporary.

#include "host/temporary_files.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/xattr.h>

namespace Tollerwyn::Host {
namespace {

namespace Support = Tollerwyn::Test;

bool isMarked(const std::filesystem::path& file)
{
    return getxattr(file.c_str(), "user.morvelt.temporary", nullptr, 0) >= 0;
}

TEST(TemporaryFile, TakesItsPlaceUnderANewNameOrOverAnOldFileAndIsGoneIfItNeverDoes)
{
    const Support::TemporaryDirectory folder;
    Support::writeFile(folder / "old.wav", std::vector<uint8_t>{'o', 'l', 'd'});
    for (const char* name : {"new.wav", "old.wav"}) {
        SCOPED_TRACE(name);
        TemporaryFile file;
        ASSERT_FALSE(file.make(folder.path(), ".wav", false, TemporaryNaming::MayBeUnnamed));
        std::ofstream(file.path()) << "written";
        EXPECT_EQ(Support::namesIn(folder.path()).size(), std::string(name) == "new.wav" ? 1U : 2U);
        ASSERT_FALSE(file.putInPlace(folder / name));
        EXPECT_EQ(Support::readText(folder / name), "written");
        EXPECT_FALSE(isMarked(folder / name));
    }
    {
        TemporaryFile dropped;
        ASSERT_FALSE(dropped.make(folder.path(), ".wav", false, TemporaryNaming::MayBeUnnamed));
        std::ofstream(dropped.path()) << "dropped";
    }
    EXPECT_EQ(Support::namesIn(folder.path()), (std::vector<std::string>{"new.wav", "old.wav"}));
}

TEST(TemporaryFile, ANamedOneHasTheEndingAndTheMarkUntilItTakesItsPlace)
{
    const Support::TemporaryDirectory folder;
    TemporaryFile file;
    ASSERT_FALSE(file.make(folder.path(), ".mp4", true, TemporaryNaming::Named));
    EXPECT_EQ(file.path().parent_path(), folder.path());
    EXPECT_EQ(writerOf(file.path().filename().string()), thisProcess());
    EXPECT_EQ(file.path().extension(), ".mp4");
    if (!isMarked(file.path()))
        GTEST_SKIP() << "this file system keeps no attributes of users";
    ASSERT_FALSE(file.putInPlace(folder / "movie.mp4"));
    EXPECT_EQ(Support::namesIn(folder.path()), std::vector<std::string>{"movie.mp4"});
    EXPECT_FALSE(isMarked(folder / "movie.mp4"));
}

} // namespace
} // namespace Tollerwyn::Host
