#pragma once

#include "morvelt/unknown.h"

namespace Tollerwyn {

/// The six levels of the host's logger, from the least to the most severe.
enum class LogLevel : uint8_t { Trace = 0, Debug = 1, Info = 2, Warning = 3, Error = 4, Fatal = 5 };

/// A message with the place that wrote it.
struct HostLogRecord {
    const char* fileName;
    const char* function;
    uint32_t line;
    const char* text;
};
static_assert(sizeof(HostLogRecord) == 32);

/// One named logger of the host. It is not reference counted: its registry owns it. Any thread may log.
struct IHostLogger {
    /// For the owner only.
    virtual void destroy() = 0;
    virtual const char* name() = 0;
    /// The module does not configure the host's loggers.
    virtual void configure2() = 0;
    virtual void configure3() = 0;
    virtual void configure4() = 0;
    virtual void configure5() = 0;
    /// The value of a LogLevel.
    virtual int32_t level() = 0;
    virtual void configure7() = 0;

    virtual bool traceAt(const HostLogRecord* record) = 0;
    virtual bool trace(const char* text) = 0;
    virtual bool debugAt(const HostLogRecord* record) = 0;
    virtual bool debug(const char* text) = 0;
    virtual bool infoAt(const HostLogRecord* record) = 0;
    virtual bool info(const char* text) = 0;
    virtual bool warningAt(const HostLogRecord* record) = 0;
    virtual bool warning(const char* text) = 0;
    virtual bool errorAt(const HostLogRecord* record) = 0;
    virtual bool error(const char* text) = 0;
    virtual bool fatalAt(const HostLogRecord* record) = 0;
    virtual bool fatal(const char* text) = 0;

protected:
    ~IHostLogger() = default;
};

/// The host's loggers by name.
struct IHostLoggerRegistry : IUnknown {
    static constexpr InterfaceId<IHostLoggerRegistry> iid{"E695A657-4CDE-4648-BACD-1A8E98ADA0F9"};

    virtual void unused3() {}
    virtual void unused4() {}
    /// Borrowed; valid as long as the registry.
    virtual IHostLogger* getLogger(const char* name) = 0;
};

/// Makes the host's logging objects.
struct IHostLoggingProvider : IUnknown {
    static constexpr InterfaceId<IHostLoggingProvider> iid{"C8544E2E-C30F-344E-BD74-EF944DE4F676"};

    /// Takes back the reference that the service locator gave out, in place of release(). The module passes 1.
    virtual void giveBack(int32_t flags) = 0;
    virtual bool isAvailable() = 0;
    /// An owned object that answers the id, or null.
    virtual IUnknown* createInstance(const Uid& id) = 0;
};

} // namespace Tollerwyn
