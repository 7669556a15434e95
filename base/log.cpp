/*
 * Formats messages and hands them to the one installed target. install() swaps targets under the
 * lock, and the sink lets a target set the minimum level that isLogged() tests.
 */
#include "base/log.h"

#include "base/lock.h"
#include "base/static_order.h"
#include "morvelt/implements.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Tollerwyn {

namespace {

constexpr int kMessageCapacity = 10000;

class Sink final : public Implements<ILogSink> {
public:
    bool setMinLevel(LogLevel level) override { return Detail::minimumLogLevel.exchange(level) != level; }
};

class Installation {
public:
    // Also sets the level back to kLogNothing, so that MORVELT_LOG in static destructors that run
    // later skips its work.
    ~Installation() { install(nullptr); }

    IPtr<ILogTarget> target()
    {
        const FGuard guard(lock_);
        return target_;
    }

    void install(IPtr<ILogTarget> target)
    {
        const FGuard guard(lock_);
        if (target == target_)
            return;
        // The sink lives as long as some target is installed: a replacement reuses it, after the
        // old target has let go.
        if (target_)
            target_->detach(sink_.get());
        else
            sink_ = makeObject<Sink>();
        target_ = std::move(target);
        if (target_)
            target_->attach(sink_.get());
        else
            sink_.reset();
        // Comes after attach(), so Info replaces any level the target set while attaching.
        Detail::minimumLogLevel = target_ ? LogLevel::Info : kLogNothing;
    }

private:
    FLock lock_;
    IPtr<Sink> sink_;
    IPtr<ILogTarget> target_;
};

[[gnu::init_priority(StaticOrder::kLogSink)]] Installation installation;

} // namespace

void log(LogLevel level, const SourceLocation* location, const char* format, ...)
{
    // An own reference keeps the target alive if it is replaced during the call.
    const IPtr<ILogTarget> target = installation.target();
    if (!target)
        return;
    char text[kMessageCapacity];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0)
        text[0] = '\0';
    // vsnprintf returns the uncut length: 12000 characters leave 9999 in the buffer and report
    // 10000, so 10000 means the text was cut.
    const LogMessage message{text, std::clamp(length, -1, kMessageCapacity)};
    target->log(level, location, &message);
}

void LogSink::setLogger(IPtr<ILogTarget> target)
{
    installation.install(std::move(target));
}

} // namespace Tollerwyn
