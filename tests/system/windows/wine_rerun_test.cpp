/*
 * Checks the helper that runs a command again after a segmentation fault, with shell commands that
 * fault on purpose. The second result counts only if the first run had printed the same output;
 * otherwise the first output and exit code stand, and a note is kept either way.
 */
#include "tests/support/files.h"
#include "tests/support/windows/wine_rerun.h"

#include <gtest/gtest.h>

namespace Tollerwyn::Test {
namespace {

// A command that a segmentation fault kills on its first run, after it printed `first`, and that prints "all of it"
// and ends well on the second.
std::string faultingOnce(const std::filesystem::path& folder, const std::string& first)
{
    // The file tells the second run from the first. The inner shell kills itself, and the outer
    // one passes its status on as an ordinary exit code.
    const std::string flag = shellWord(folder / "ran");
    return "if [ -e " + flag + " ]; then printf 'all of it'; else touch " + flag + "; printf '" + first +
           "'; sh -c 'kill -SEGV $$'; exit $?; fi";
}

TEST(WineRerun, StandsInForAFirstRunOnlyWhenThatHadPrintedAll)
{
    struct Case {
        const char* firstOutput;
        int exitCode;
        const char* output;
        const char* note;
    };
    // A shell reports death by signal 11 as 128 + 11 = 139.
    const Case cases[] = {
        {"all of it", 0, "all of it", "ran again, as Wine died at the end: "},
        {"a part", 128 + 11, "a part", "Wine died before the end: "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.firstOutput);
        const TemporaryDirectory folder;
        const std::string command = faultingOnce(folder.path(), test.firstOutput);
        const CommandResult result = runPastWinesFaultAtTheEnd(command, folder / "notes");
        EXPECT_EQ(result.exitCode, test.exitCode) << result.errors;
        EXPECT_EQ(result.output, test.output);
        std::vector<std::string> notes;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "notes"))
            notes.push_back(readText(entry.path() / "note"));
        EXPECT_EQ(notes, std::vector<std::string>{test.note + command + "\n"});
    }

    const TemporaryDirectory folder;
    // An ordinary failure is passed through as it is.
    const CommandResult ended = runPastWinesFaultAtTheEnd("printf done; exit 3", folder / "notes");
    EXPECT_EQ(ended.exitCode, 3);
    EXPECT_EQ(ended.output, "done");
    EXPECT_FALSE(std::filesystem::exists(folder / "notes")) << "only a segmentation fault runs a command again";
}

} // namespace
} // namespace Tollerwyn::Test
