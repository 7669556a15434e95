#include "base/failure_log.h"
#include "tests/support/log_journal.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Tollerwyn {
namespace {

using Test::JournalInstalled;

/// Counts how often its text is asked for.
struct CountedError : std::exception {
    explicit CountedError(int& asked) : asked(&asked) {}
    const char* what() const noexcept override { return ++*asked, "the file is damaged"; }
    int* asked;
};

TEST(FailureLog, LogsTheFirstFailureAndThenEachTenfoldWithTheExceptionsText)
{
    const JournalInstalled installed(LogLevel::Error);
    FailureLog log("The test");
    for (int failure = 1; failure <= 1000; ++failure) {
        const int answer = guardedAndLogged(log, "a frame", -1, [&]() -> int {
            if (failure % 2 == 0)
                throw std::runtime_error("the file is damaged");
            throw 7;
        });
        ASSERT_EQ(answer, -1);
    }
    EXPECT_EQ(installed.journal->lines(),
              (std::vector<std::string>{"The test dropped a frame: an exception that is not a standard one",
                                        "The test dropped a frame: the file is damaged (10 failures here so far)",
                                        "The test dropped a frame: the file is damaged (100 failures here so far)",
                                        "The test dropped a frame: the file is damaged (1000 failures here so far)"}));
    // The place is the caller's, not the log's.
    EXPECT_EQ(installed.journal->functions().front(), "TestBody");

    // Each place counts its own.
    FailureLog other("Another place");
    other.report("a request", "no memory");
    EXPECT_EQ(installed.journal->lines().back(), "Another place dropped a request: no memory");
    EXPECT_EQ(guardedAndLogged(other, "a request", -1, [] { return 3; }), 3);
    EXPECT_EQ(installed.journal->lines().size(), 5U);
}

// What was dropped and why are put in words only for the lines that are written.
TEST(FailureLog, MakesItsTextOnlyForTheLinesItWrites)
{
    FailureLog log("The test");
    int described = 0;
    int explained = 0;
    const auto what = [&] { return ++described, std::string("a frame"); };
    const auto fail = [&] {
        return guardedAndLogged(log, what, false, [&]() -> bool { throw CountedError(explained); });
    };
    for (int failure = 1; failure <= 100; ++failure)
        ASSERT_FALSE(fail());
    EXPECT_EQ(described, 0) << "no logger is installed";
    EXPECT_EQ(explained, 0);

    const JournalInstalled installed(LogLevel::Error);
    for (int failure = 101; failure <= 1000; ++failure)
        ASSERT_FALSE(fail());
    EXPECT_EQ(installed.journal->lines(),
              (std::vector<std::string>{"The test dropped a frame: the file is damaged (1000 failures here so far)"}));
    EXPECT_EQ(described, 1);
    EXPECT_EQ(explained, 1);
}

} // namespace
} // namespace Tollerwyn
