// Every way in which the host cannot read or write what it was given ends with exit 1 and the system's reason.

#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/host_program.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace Tollerwyn::Test {
namespace {

std::filesystem::path clipWithSound()
{
    return makeClip("reasons.mp4", "-f lavfi -i testsrc2=s=320x180:r=25:d=2 -f lavfi -i sine=r=48000:d=2 "
                                   "-pix_fmt yuv420p -c:v libx264 -c:a aac");
}

// The limit is 8 KiB (16 blocks of the shell's 512 bytes), and every output here is longer. The system would end the
// program at the limit, without a word, and leave its temporaries.
TEST(HostReasons, AFileSizeLimitFailsTheWriteWithTheReasonAndLeavesNothing)
{
    const std::string clip = shellWord(clipWithSound());
    const struct {
        std::string arguments;
        /// The file that the line names.
        const char* written;
    } cases[] = {
        {"audio " + clip + " --out OUT/o.wav", "o.wav"},
        {"thumbnails " + clip + " --out OUT/t.png", "t.png"},
        {"thumbnails " + clip + " --out OUT/t.png --cache OUT/r.v2cache", "r.v2cache"},
        {"export " + clip + " --out OUT/o.mp4", "o.mp4"},
        {"still " + clip + " --frame 0,1 --out OUT/st", "st/0000.png"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.arguments);
        const TemporaryDirectory folder;
        const TemporaryDirectory temporaries;
        std::string arguments = test.arguments;
        for (size_t at; (at = arguments.find("OUT")) != std::string::npos;)
            arguments.replace(at, 3, shellWord(folder.path()));
        const CommandResult result = runShell("ulimit -f 16 && TMPDIR=" + shellWord(temporaries.path()) + " exec " +
                                              hostCommand() + " " + arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.errors.find("cannot write " + (folder / test.written).string() + ": file too large"),
                  std::string::npos)
            << result.errors;
        // What still had written before would stay, but no half-written file does.
        std::vector<std::filesystem::path> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_directory())
                left.push_back(entry.path());
        }
        EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
        EXPECT_TRUE(std::filesystem::is_empty(temporaries.path()));
    }
}

// As the system's own tools do: what was to be printed is the command's result, so losing it is a failure.
TEST(HostReasons, AStandardOutputThatCannotBeWrittenIsAFailureThatSaysWhy)
{
    const TemporaryDirectory folder;
    const std::string clip = shellWord(clipWithSound());
    const std::string commands[] = {
        "info " + clip,
        "info " + clip + " --json",
        "--help",
        "info --help",
        "play " + clip + " --output simulated-card --mode list",
        // The file is written, but the line that says so is lost.
        "audio " + clip + " --out " + shellWord(folder / "o.wav"),
    };
    const std::pair<const char*, const char*> outputs[] = {{">/dev/full", "no space left on device"},
                                                           {">&-", "bad file descriptor"}};
    for (const std::string& command : commands) {
        for (const auto& [redirect, reason] : outputs) {
            SCOPED_TRACE(command + " " + redirect);
            const CommandResult result = runShell(hostCommand() + " " + command + " " + redirect);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.errors, std::string("morvelt-host: cannot write the standard output: ") + reason + "\n");
        }
    }
}

/// The words that run a command as a user other than root, if this is root, so that a file's rights hold; nothing if
/// it cannot.
std::optional<std::string> asAnotherUser()
{
    if (geteuid() != 0)
        return "";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        return std::nullopt;
    const std::string prefix = "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
                               " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups ";
    return runShell(prefix + "true").exitCode == 0 ? std::optional(prefix) : std::nullopt;
}

TEST(HostReasons, AnInputThatCannotBeOpenedGivesTheSystemsReason)
{
    const std::optional<std::string> user = asAnotherUser();
    if (!user)
        GTEST_SKIP() << "this runs as root, and cannot run the host as another user";
    const TemporaryDirectory folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::all, std::filesystem::perm_options::add);
    std::filesystem::copy_file(clipWithSound(), folder / "in.mp4");
    std::filesystem::create_directory(folder / "shut");
    std::filesystem::copy_file(clipWithSound(), folder / "shut" / "in.mp4");
    std::filesystem::copy_file(clipWithSound(), folder / "private.mp4");
    // Only root may read them, or nobody where the test is not root.
    const std::filesystem::perms ownerOnly =
        geteuid() == 0 ? std::filesystem::perms::owner_all : std::filesystem::perms::none;
    std::filesystem::permissions(folder / "private.mp4", ownerOnly);
    std::filesystem::permissions(folder / "shut", ownerOnly);
    const struct {
        std::filesystem::path name;
        const char* says;
    } cases[] = {
        {folder / "in.mp4" / "x.mp4", "not a folder"},
        {folder / "missing" / "x.mp4", "no such file"},
        {folder / "private.mp4", "cannot be read: permission denied"},
        {folder / "shut" / "in.mp4", "cannot be read: permission denied"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const CommandResult result = runShell(*user + hostCommand() + " info " + shellWord(test.name));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.errors, "morvelt-host: " + test.name.string() + ": " + test.says + "\n");
    }
    std::filesystem::permissions(folder / "shut", std::filesystem::perms::owner_all);
}

} // namespace
} // namespace Tollerwyn::Test
