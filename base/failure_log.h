#pragma once

#include "morvelt/host_logger.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Tollerwyn {

/// The place in the source of a call that takes it as a default argument.
struct CallerPlace {
    // NOLINTNEXTLINE(google-explicit-constructor): made only as a default argument.
    constexpr CallerPlace(const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
                          uint32_t line = __builtin_LINE())
        : file(file), function(function), line(line)
    {}

    const char* file;
    const char* function;
    uint32_t line;
};

/// The text of the exception in flight: what() of a standard exception, else a line that says it was of another kind.
/// Only to be called in a catch block.
std::string describeCurrentException();

/// Tells the module's log of the failures at one place where work is dropped, without flooding it when one cause
/// strikes again and again, as a damaged file does on every frame. It logs the first failure, then the 10th, the 100th
/// and so on, each with the count so far; after a minute without failure it counts from one again. Any thread may call
/// it. A failure that is not logged, for being between two tenfolds or for want of a logger, costs a count and
/// nothing more: no text is made for it.
class FailureLog {
public:
    /// `where` names the place in each line, such as "The decode task". It is static text.
    explicit constexpr FailureLog(const char* where) : where_(where) {}
    FailureLog(const FailureLog&) = delete;
    FailureLog& operator=(const FailureLog&) = delete;

    /// What was dropped, such as "a frame of clip.mp4", and why. The line carries the caller's place in the source.
    void report(std::string_view what, std::string_view reason, CallerPlace place = {}) noexcept;

    /// report() with the exception in flight as the reason; only to be called in a catch block. `what` is text, or a
    /// callable that makes it. It is called, and the exception described, only when the line is written.
    template <class What>
    void reportCurrentException(const What& what, CallerPlace place = {}) noexcept
    {
        try {
            const uint64_t number = count();
            if (!isWritten(number))
                return;
            if constexpr (std::is_invocable_v<const What&>)
                write(number, what(), describeCurrentException(), place);
            else
                write(number, what, describeCurrentException(), place);
        } catch (...) {
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kQuiet = std::chrono::minutes(1);

    /// Counts the failure, and answers its number.
    uint64_t count() noexcept;
    /// Whether the failure of that number gets a line.
    static bool isWritten(uint64_t number) noexcept;
    void write(uint64_t number, std::string_view what, std::string_view reason, CallerPlace place) const noexcept;

    const char* where_;
    /// Since the count last started at one.
    std::atomic<uint64_t> failures_{0};
    std::atomic<Clock::rep> lastFailure_{0};
};

/// guarded() for a place that drops work: what the body throws is reported to the log before `onException` is
/// answered. `what` is text, or a callable that makes it, which is called only when a failure is logged. The log's
/// line names the caller's place in the source.
template <class What, class T, class Body>
T guardedAndLogged(FailureLog& log, const What& what, T onException, Body&& body, CallerPlace place = {}) noexcept
{
    try {
        return body();
    } catch (...) {
        log.reportCurrentException(what, place);
        return onException;
    }
}

/// The same, for a body that answers nothing.
template <class What, class Body>
void guardedAndLogged(FailureLog& log, const What& what, Body&& body, CallerPlace place = {}) noexcept
{
    try {
        body();
    } catch (...) {
        log.reportCurrentException(what, place);
    }
}

} // namespace Tollerwyn
