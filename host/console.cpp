#include "host/console.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace Tollerwyn::Host {

namespace {

constexpr int kBarLength = 40;
std::atomic<bool> interrupted{false};

} // namespace

void catchInterrupt()
{
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, [](int) { interrupted = true; });
}

bool wasInterrupted()
{
    return interrupted;
}

ProgressBar::~ProgressBar()
{
    if (percent_ >= 0)
        std::fprintf(stderr, "\r%*s\r", kBarLength + 7, "");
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

} // namespace Tollerwyn::Host
