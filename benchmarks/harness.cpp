/*
 * Registers benchmarks with Google Benchmark, runs those whose names match a filter, and sets each
 * figure against its target. What compare() and measure() register leaves its figures in
 * `running`; the library then calls ReportRuns(), which prints and clears them before the next
 * benchmark. An exception in a body ends that benchmark alone and makes the exit status 1, as does
 * a filter that matches nothing. A missed target shows in the output and leaves the status as it
 * is.
 */
#include "benchmarks/harness.h"

#include "tests/support/files.h"
#include "tests/support/shell.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <unistd.h>

namespace Tollerwyn::Bench {

namespace {

/// What the benchmark that is running has gathered. Google Benchmark enters it several times, to find a length.
struct Running {
    // Empty until the first entry, then kept for the later ones, which is what makes `setUp` run
    // once.
    std::optional<Contest> contest;
    std::vector<double> ourSeconds, yardstickSeconds;
    Report report;
} running;

template <class Body>
benchmark::internal::Benchmark* add(const std::string& name, Body body)
{
    return benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
        try {
            body(state);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
        }
    });
}

/// Prints the figures as they come, as a table or as a JSON array.
class FigureReporter final : public benchmark::BenchmarkReporter {
public:
    explicit FigureReporter(bool json) : json_(json) {}

    bool ReportContext(const Context&) override
    {
        if (!json_)
            std::printf("%-44s %16s %16s %-12s %7s  %s\n", "figure", "ours", "yardstick", "", "ratio", "target");
        return true;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The function name leaves out what the library appends for the options, such as the
        // minimum time.
        const Run& run = runs.front();
        const std::string& name = run.run_name.function_name;
        if (run.error_occurred) {
            std::fprintf(stderr, "%s failed: %s\n", name.c_str(), run.error_message.c_str());
            // Drops the figures gathered before the error. A comparison with NaN is false, so
            // isMet() is false for this one, and printEntry() writes its ratio as null, since JSON
            // has no NaN.
            running.report.figures = {{"", atMost(0), NAN, NAN}};
            failed_ = true;
        }
        for (const Figure& figure : running.report.figures) {
            const std::string fullName = figure.name.empty() ? name : name + "/" + figure.name;
            json_ ? printEntry(fullName, figure) : printRow(fullName, figure);
        }
        std::fflush(stdout);
        // Must follow the printing. It also destroys the contest, so the next benchmark calls its
        // own `setUp`.
        running = {};
    }

    void Finalize() override
    {
        if (json_)
            std::puts(entries_ > 0 ? "\n]" : "[]");
    }

    bool hasFailed() const { return failed_; }

private:
    static void printRow(const std::string& name, const Figure& figure)
    {
        std::printf("%-44s %9.5g %-6s %9.5g %-6s %-12s %7.3f  %s %-6g %s\n", name.c_str(), figure.ours,
                    figure.unit.c_str(), figure.yardstick, figure.unit.c_str(), figure.yardstickName.c_str(),
                    figure.ratio(), figure.target.isUpperLimit ? "<=" : ">=", figure.target.limit,
                    figure.isMet() ? "met" : "MISSED");
    }

    void printEntry(const std::string& name, const Figure& figure)
    {
        const std::string ratio = std::isfinite(figure.ratio()) ? std::to_string(figure.ratio()) : "null";
        std::printf("%s\n  {\"name\": \"%s\", \"ratio\": %s, \"target\": %g, \"met\": %s}", entries_++ == 0 ? "[" : ",",
                    name.c_str(), ratio.c_str(), figure.target.limit, figure.isMet() ? "true" : "false");
    }

    const bool json_;
    int entries_ = 0;
    bool failed_ = false;
};

} // namespace

void compare(const std::string& name, const std::string& yardstickName, Target target, std::function<Contest()> setUp)
{
    const auto run = [=](benchmark::State& state) {
        if (!running.contest)
            running.contest = setUp();
        // Taking turns gives both the same caches, clock speed and neighbours.
        for (auto _ : state) {
            running.ourSeconds.push_back(secondsFor(running.contest->ours));
            running.yardstickSeconds.push_back(secondsFor(running.contest->yardstick));
        }
        // Over the times of all entries so far; each entry overwrites the figures of the one
        // before.
        const double ours = median(running.ourSeconds);
        const double yardstick = median(running.yardstickSeconds);
        // Times of 4 ms and 8 ms give a ratio of 0.5 under an upper limit; under a lower one they
        // become rates of 250/s and 125/s, a ratio of 2.
        running.report.figures = {target.isUpperLimit
                                      ? Figure{"", target, 1000 * ours, 1000 * yardstick, "ms", yardstickName}
                                      : Figure{"", target, 1 / ours, 1 / yardstick, "/s", yardstickName}};
    };
    // Real time, since work in child processes or other threads does not show in the processor
    // time of this thread.
    add(name, run)->UseRealTime()->MinTime(1);
}

void measure(const std::string& name, std::function<void(Report&)> run)
{
    const auto runOnce = [=](benchmark::State& state) {
        for (auto _ : state)
            run(running.report);
    };
    // A fixed count stops the search for a length, which would enter `run` again and add its
    // figures twice.
    add(name, runOnce)->Iterations(1);
}

double median(std::vector<double> values)
{
    // For an even count this is the upper of the two middle values: index 2 of 4, so 4, 1, 3, 2
    // gives 3.
    const auto middle = values.begin() + std::ssize(values) / 2;
    std::ranges::nth_element(values, middle);
    return *middle;
}

void require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

double secondsFor(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double residentMegabytes()
{
    // Both fields count pages: 25,000 resident pages of 4,096 bytes make 102.4 MB.
    double allPages = 0, residentPages = 0;
    std::ifstream("/proc/self/statm") >> allPages >> residentPages;
    return residentPages * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

double peakMegabytesOf(const std::string& command)
{
    const Test::TemporaryDirectory folder;
    const std::filesystem::path report = folder / "peak";
    // GNU time, found on the path: the shell's own time keyword measures no memory.
    const int status =
        std::system(("env time -f %M -o " + Test::shellWord(report) + " " + command + " > /dev/null").c_str());
    // Stays 0 if the report is missing or does not begin with a number, and the check below then
    // throws.
    double kilobytes = 0;
    std::ifstream(report) >> kilobytes;
    require(status == 0 && kilobytes > 0, "running: " + command);
    return kilobytes * 1024 / 1e6;
}

double processorSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace Tollerwyn::Bench

int main(int argc, char** argv)
{
    // Takes the library's own flags out of argv, so that the loop sees only what is left.
    benchmark::Initialize(&argc, argv);
    bool json = false;
    // A regular expression that finds a match in every name that is not empty; the last argument
    // other than --json replaces it.
    std::string filter = ".";
    for (const std::string& argument : std::vector<std::string>(argv + 1, argv + argc)) {
        if (argument == "--json")
            json = true;
        else
            filter = argument;
    }
    Tollerwyn::Bench::FigureReporter reporter(json);
    const size_t matched = benchmark::RunSpecifiedBenchmarks(&reporter, filter);
    return matched == 0 || reporter.hasFailed() ? 1 : 0;
}
