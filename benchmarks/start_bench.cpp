// Frames left out in the first second of play from a stop, through the host program as a user runs it.

#include "benchmarks/harness.h"
#include "tests/support/clips.h"
#include "tests/support/host_program.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Tollerwyn::Bench {

namespace {

/// Of the first second of a 1080p clip at that rate, the frames that `play` did not show on that output.
double missedInTheFirstSecond(const std::string& rate, const std::string& output)
{
    const std::string clip =
        Test::shellWord(Test::makeClip({.width = 1920, .height = 1080, .frames = 90, .rate = rate}));
    const Test::CommandResult result = Test::runHost("play " + clip + " --to 1 --json " + output);
    if (result.exitCode != 0)
        throw std::runtime_error(result.errors);
    const auto report = nlohmann::json::parse(result.output);
    return report.at("expected").get<double>() - report.at("shown").get<double>();
}

const bool registered = [] {
    measure("play/start", [](Report& report) {
        const double card25 = missedInTheFirstSecond("25", "--output simulated-card");
        const double card5994 = missedInTheFirstSecond("60000/1001", "--output simulated-card");
        const double headless60 = missedInTheFirstSecond("60", "--headless");
        // The card at 25 and at 59.94, and a window at 60.
        report.add("missed", atMost(0), card25 + card5994 + headless60, 1, "frames");
        report.add("missed/card-25", atMost(0), card25, 1, "frames");
        report.add("missed/card-59.94", atMost(0), card5994, 1, "frames");
        report.add("missed/headless-60", atMost(0), headless60, 1, "frames");
    });
    return true;
}();

} // namespace

} // namespace Tollerwyn::Bench
