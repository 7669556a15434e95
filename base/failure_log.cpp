#include "base/failure_log.h"

#include "base/log.h"

#include <exception>

namespace Tollerwyn {

namespace {

bool isPowerOfTen(uint64_t number)
{
    while (number >= 10 && number % 10 == 0)
        number /= 10;
    return number == 1;
}

} // namespace

std::string describeCurrentException()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception that is not a standard one";
    }
}

void FailureLog::report(std::string_view what, std::string_view reason, CallerPlace place) noexcept
{
    if (const uint64_t number = count(); isWritten(number))
        write(number, what, reason, place);
}

bool FailureLog::isWritten(uint64_t number) noexcept
{
    return isPowerOfTen(number) && isLogged(LogLevel::Error);
}

void FailureLog::write(uint64_t number, std::string_view what, std::string_view reason,
                       CallerPlace place) const noexcept
{
    const SourceLocation location{place.file, place.function, place.line};
    if (number == 1) {
        log(LogLevel::Error, &location, "%s dropped %.*s: %.*s", where_, static_cast<int>(what.size()), what.data(),
            static_cast<int>(reason.size()), reason.data());
        return;
    }
    log(LogLevel::Error, &location, "%s dropped %.*s: %.*s (%llu failures here so far)", where_,
        static_cast<int>(what.size()), what.data(), static_cast<int>(reason.size()), reason.data(),
        static_cast<unsigned long long>(number));
}

uint64_t FailureLog::count() noexcept
{
    const Clock::rep now = Clock::now().time_since_epoch().count();
    const Clock::rep last = lastFailure_.exchange(now);
    if (failures_ > 0 && now - last > kQuiet.count())
        failures_ = 0;
    return ++failures_;
}

} // namespace Tollerwyn
