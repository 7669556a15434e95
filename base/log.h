#pragma once

#include "morvelt/host_logger.h"
#include "morvelt/iptr.h"
#include "platform/printf_format.h"

#include <atomic>
#include <string_view>

/// `MORVELT_LOG(LogLevel::Error, "%d frames lost", count)`. Below the minimum level the arguments are not evaluated.
#define MORVELT_LOG(level, ...)                                                                                        \
    do {                                                                                                               \
        if (::Tollerwyn::isLogged(level)) {                                                                            \
            const ::Tollerwyn::SourceLocation logLocation{__FILE__, __func__, __LINE__};                               \
            ::Tollerwyn::log(level, &logLocation, __VA_ARGS__);                                                        \
        }                                                                                                              \
    } while (false)

namespace Tollerwyn {

/// Where a message was written. Both texts are terminated.
struct SourceLocation {
    std::string_view file;
    std::string_view function;
    uint32_t line = 0;
    uint32_t column = 0;
};

struct LogMessage {
    const char* text;
    int64_t length; ///< Of the formatted text, but at most 10000; -1 after a formatting error.
};

/// The module's side of an installed log target.
struct ILogSink : IUnknown {
    static constexpr InterfaceId<ILogSink> iid{"12C0398E-93E8-479C-8315-21DFCF40DE43"};

    /// True if that changed it.
    virtual bool setMinLevel(LogLevel level) = 0;
};

/// Where messages go. Any thread may call log(), also while the target is being detached.
struct ILogTarget : IUnknown {
    static constexpr InterfaceId<ILogTarget> iid{"24A139F1-E9D3-40F6-964D-2BA6082D3915"};

    virtual bool attach(ILogSink* sink) = 0;
    virtual bool detach(ILogSink* sink) = 0;
    /// The location may be null.
    virtual void log(LogLevel level, const SourceLocation* location, const LogMessage* message) = 0;
};

/// The minimum level while no target is installed.
inline constexpr LogLevel kLogNothing{127};

namespace Detail {
inline std::atomic<LogLevel> minimumLogLevel{kLogNothing};
} // namespace Detail

inline bool isLogged(LogLevel level)
{
    return level >= Detail::minimumLogLevel.load(std::memory_order_relaxed);
}

/// Hands the message, cut to 9999 characters, to the installed target. It does not test the level: use MORVELT_LOG.
MORVELT_PRINTF_FORMAT(3, 4) void log(LogLevel level, const SourceLocation* location, const char* format, ...);

namespace LogSink {
/// Installs the one target of the process, with Info as the minimum level; null removes it.
void setLogger(IPtr<ILogTarget> target);
} // namespace LogSink

} // namespace Tollerwyn
