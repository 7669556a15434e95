#pragma once

// Speed is stated as a ratio to a yardstick from the same run, so that it means the same on every machine.
// A file adds figures by calling these at start-up:
//
//     const bool registered = [] {
//         compare("scale/nv12", "swscale", atMost(0.6), [] {
//             auto pictures = std::make_shared<Pictures>();
//             return Contest{[=] { pictures->scale(); }, [=] { pictures->scaleWithSwscale(); }};
//         });
//         measure("play/1080p60", [](Report& report) {
//             const auto [shown, due] = playHalfAMinute();
//             report.add("frames-shown", atLeast(0.995), shown, due, "frames");
//         });
//         return true;
//     }();
//
// Throw if the work goes wrong, and leave the standard output to the harness.

#include <functional>
#include <string>
#include <vector>

namespace Tollerwyn::Bench {

/// The bound for a ratio of ours to the yardstick.
struct Target {
    double limit;
    bool isUpperLimit;
};

constexpr Target atMost(double limit)
{
    return {limit, true};
}

constexpr Target atLeast(double limit)
{
    return {limit, false};
}

/// Two ways to do the same work.
struct Contest {
    std::function<void()> ours;
    std::function<void()> yardstick;
};

/// Runs the two in turn for about a second, and at least once, and compares their median times: atMost() bounds the
/// ratio of the times, atLeast() that of the rates. `setUp` runs once, untimed, if the filter selects the name.
void compare(const std::string& name, const std::string& yardstickName, Target target, std::function<Contest()> setUp);

/// One line of the results.
struct Figure {
    std::string name;
    Target target;
    double ours;
    double yardstick;
    std::string unit;
    std::string yardstickName;

    double ratio() const { return ours / yardstick; }
    bool isMet() const { return target.isUpperLimit ? ratio() <= target.limit : ratio() >= target.limit; }
};

/// Takes the figures that a run works out for itself.
struct Report {
    /// The target bounds `ours / yardstick`. For a plain amount, leave the yardstick at 1.
    void add(std::string name, Target target, double ours, double yardstick = 1, std::string unit = {},
             std::string yardstickName = {})
    {
        figures.push_back({std::move(name), target, ours, yardstick, std::move(unit), std::move(yardstickName)});
    }

    std::vector<Figure> figures;
};

/// Runs `run` once. Its figures are listed as `name/figure`.
void measure(const std::string& name, std::function<void(Report&)> run);

/// Of values that are not empty.
double median(std::vector<double> values);
/// Throws, with the text, if the condition does not hold.
void require(bool condition, const std::string& what);

/// The wall-clock time that the work takes.
double secondsFor(const std::function<void()>& work);
/// Of this process, with all its threads.
double residentMegabytes();
/// The most that a shell command held resident at any one time, as GNU time measures it. Throws if it fails.
double peakMegabytesOf(const std::string& command);
double processorSeconds();

} // namespace Tollerwyn::Bench
