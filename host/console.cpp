#include "host/console.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

namespace Tollerwyn::Host {

namespace {

constexpr int kBarLength = 40;
std::atomic<bool> interrupted{false};

} // namespace

void catchInterrupt()
{
    for (const int signal : interruptSignals())
        std::signal(signal, [](int) { interrupted = true; });
}

bool wasInterrupted()
{
    return interrupted;
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::clear()
{
    if (percent_ >= 0)
        std::fprintf(stderr, "\r%*s\r", kBarLength + 7, "");
    percent_ = -1;
}

void ProgressBar::show(double done)
{
    const int percent = static_cast<int>(100 * std::clamp(done, 0.0, 1.0));
    if (percent == percent_ || !errorOutputIsTerminal())
        return;
    percent_ = percent;
    const std::string filled(percent * kBarLength / 100, '#');
    std::fprintf(stderr, "\r[%-*s] %3d%%", kBarLength, filled.c_str(), percent);
}

void Summary::print(const std::string& what) const
{
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began_;
    std::printf("%s, in %.1f s\n", what.c_str(), took.count());
    std::fflush(stdout);
}

std::string counted(int64_t count, const char* thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& items, const char* last)
{
    std::string text;
    for (size_t index = 0; index < items.size(); ++index)
        text += (index == 0 ? "" : index + 1 == items.size() ? std::string(" ") + last + " " : ", ") + items[index];
    return text;
}

} // namespace Tollerwyn::Host
