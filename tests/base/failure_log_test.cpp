#include "base/failure_log.h"
#include "tests/support/log_journal.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Tollerwyn {
namespace {

using Test::JournalInstalled;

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

} // namespace
} // namespace Tollerwyn
