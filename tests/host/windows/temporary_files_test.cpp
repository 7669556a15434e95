// A temporary leaves nothing in its folder but itself while it waits, and nothing at all once it is gone or in place,
// also on a disk that keeps no streams beside a file's bytes; and a user's files are never taken for its mark.

#include "host/temporary_files.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace Tollerwyn::Host {
namespace {

namespace Support = Tollerwyn::Test;

TEST(TemporaryFile, IsTheOneNewFileWhileItWaitsAndLeavesOnlyWhatTookItsPlace)
{
    const Support::TemporaryDirectory folder;
    Support::writeFile(folder / "old.wav", std::vector<uint8_t>{'o', 'l', 'd'});
    for (const char* name : {"new.wav", "old.wav", ""}) {
        SCOPED_TRACE(*name ? name : "never put in place");
        {
            TemporaryFile file;
            ASSERT_FALSE(file.make(folder.path(), ".wav", false, TemporaryNaming::Named));
            std::ofstream(file.path()) << "written";
            std::vector<std::string> waiting = {file.path().filename().string(), "old.wav"};
            if (std::filesystem::exists(folder / "new.wav"))
                waiting.emplace_back("new.wav");
            std::ranges::sort(waiting);
            EXPECT_EQ(Support::namesIn(folder.path()), waiting);
            if (*name) {
                ASSERT_FALSE(file.putInPlace(folder / name));
                EXPECT_EQ(Support::readText(folder / name), "written");
            }
        }
        EXPECT_EQ(Support::namesIn(folder.path()), (std::vector<std::string>{"new.wav", "old.wav"}));
    }
}

TEST(TemporaryFile, AUserFileBesideOneNamedLikeATemporaryIsNoMark)
{
    const Support::TemporaryDirectory folder;
    // Named for a process that cannot run, so that only the mark decides.
    const std::string name = ".morvelt-5000000000-1.wav";
    Support::writeFile(folder / name, std::vector<uint8_t>{'m', 'i', 'n', 'e'});
    const std::string beside = name + ":morvelt.temporary";
    std::ofstream(folder / beside) << name;
    if (Support::namesIn(folder.path()).size() != 2)
        GTEST_SKIP() << "this disk keeps that name as a stream of the file, as its own mark";
    removeAbandonedTemporaries(folder.path());
    EXPECT_EQ(Support::namesIn(folder.path()), (std::vector<std::string>{name, beside}));
}

} // namespace
} // namespace Tollerwyn::Host
