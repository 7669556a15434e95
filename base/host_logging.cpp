/*
 * Passes log messages on to the host's logger over one shared connection. The connector holds the
 * host's registry, the number of living targets and whether one of them opened the connection.
 * createHostLoggerRef() connects if it has to and makes a HostLoggerRef, whose log() looks up the
 * host's logger through getLogger() for each message. These functions call one another with the
 * connector's lock held, so that lock must be recursive.
 */
#include "base/host_logging.h"

#include "base/lock.h"
#include "base/pointer_array.h"
#include "base/static_order.h"
#include "morvelt/implements.h"

#include <stdexcept>
#include <utility>

namespace Tollerwyn {

namespace {

constexpr const char* kLoggerName = "Morvelt";

class NopLogger final : public IHostLogger {
public:
    // Empty because the one instance is static and getLogger() hands it out without ownership.
    void destroy() override {}
    const char* name() override { return "NopLogger"; }
    void configure2() override { refuse(); }
    void configure3() override { refuse(); }
    void configure4() override { refuse(); }
    void configure5() override { refuse(); }
    int32_t level() override { return static_cast<int32_t>(LogLevel::Info); }
    void configure7() override { refuse(); }
    bool traceAt(const HostLogRecord*) override { return false; }
    bool trace(const char*) override { return false; }
    bool debugAt(const HostLogRecord*) override { return false; }
    bool debug(const char*) override { return false; }
    bool infoAt(const HostLogRecord*) override { return false; }
    bool info(const char*) override { return false; }
    bool warningAt(const HostLogRecord*) override { return false; }
    bool warning(const char*) override { return false; }
    bool errorAt(const HostLogRecord*) override { return false; }
    bool error(const char*) override { return false; }
    bool fatalAt(const HostLogRecord*) override { return false; }
    bool fatal(const char*) override { return false; }

private:
    [[noreturn]] static void refuse() { throw std::logic_error("The method or operation is not permitted."); }
};

/// The connection to the host's loggers, and the targets that share it.
struct HostLoggerConnector {
    FLock lock;
    std::shared_ptr<IHostLoggerRegistry> registry;
    uint32_t holders = 0;
    // Set only when createHostLoggerRef() opened the connection, so one made earlier by
    // connectLogging() outlives the last target.
    bool connectedByHolder = false;
    PointerArray<ILogSink> sinks;
};

// Must outlive every HostLoggerRef, whose destructor locks it, even one released while static
// objects are being destroyed.
[[gnu::init_priority(StaticOrder::kFoundation)]] HostLoggerConnector connector;
NopLogger nopLogger;

/// Made under the connector's lock.
class HostLoggerRef final : public Implements<ILogTarget> {
public:
    HostLoggerRef() { ++connector.holders; }

    ~HostLoggerRef() override
    {
        const FGuard guard(connector.lock);
        // With two targets, the first to go takes the count from 2 to 1 and leaves the flag alone;
        // the second reaches 0, clears the flag and disconnects.
        if (--connector.holders == 0 && std::exchange(connector.connectedByHolder, false))
            disconnectLogging();
    }

    bool attach(ILogSink* sink) override
    {
        const FGuard guard(connector.lock);
        // Refusing duplicates means that the single removal in detach() is enough.
        if (!sink || containsValue(connector.sinks, sink))
            return false;
        // The host's level is read once, here; a later change on the host's side does not reach
        // the sink through this class.
        sink->setMinLevel(static_cast<LogLevel>(getLogger(kLoggerName)->level()));
        connector.sinks.push_back(sink);
        return true;
    }

    bool detach(ILogSink* sink) override
    {
        const FGuard guard(connector.lock);
        return removeValue(connector.sinks, sink);
    }

    void log(LogLevel level, const SourceLocation* location, const LogMessage* message) override
    {
        using L = IHostLogger;
        // The level is the index, so the rows must keep the numeric order of LogLevel, starting at
        // 0. Anything above Fatal is written as Fatal.
        static constexpr struct {
            bool (L::*located)(const HostLogRecord*);
            bool (L::*plain)(const char*);
        } kWriters[] = {{&L::traceAt, &L::trace},     {&L::debugAt, &L::debug}, {&L::infoAt, &L::info},
                        {&L::warningAt, &L::warning}, {&L::errorAt, &L::error}, {&L::fatalAt, &L::fatal}};

        const auto& writer = kWriters[static_cast<size_t>(std::min(level, LogLevel::Fatal))];
        // Holding this pointer keeps the registry alive during the write, even if another thread
        // disconnects meanwhile.
        const auto logger = getLogger(kLoggerName);
        if (location) {
            // The tail of a terminated text is terminated too, so data() is a valid C string:
            // "src/base/log.cpp" gives "log.cpp".
            const HostLogRecord record{fileNameOfPath(location->file).data(), location->function.data(), location->line,
                                       message->text};
            (*logger.*writer.located)(&record);
        } else {
            (*logger.*writer.plain)(message->text);
        }
    }
};

} // namespace

IPtr<ILogTarget> createHostLoggerRef(IHostLoggerRegistry* registry)
{
    const FGuard guard(connector.lock);
    if (connector.holders == 0 && !connector.registry) {
        if (!connectLogging(registry))
            return nullptr;
        connector.connectedByHolder = true;
    }
    return makeObject<HostLoggerRef>();
}

bool connectLogging(IHostLoggerRegistry* registry)
{
    const FGuard guard(connector.lock);
    // The first registry wins: a different one passed later is ignored, and the answer is still
    // true. The shared pointer holds one counted reference, which its deleter gives back.
    if (!connector.registry && registry)
        connector.registry.reset(retained(registry), [](IHostLoggerRegistry* held) { adopt(held).reset(); });
    return connector.registry != nullptr;
}

bool isLoggingConnected()
{
    const FGuard guard(connector.lock);
    return connector.registry != nullptr;
}

bool disconnectLogging()
{
    const FGuard guard(connector.lock);
    return std::exchange(connector.registry, nullptr) != nullptr;
}

std::shared_ptr<IHostLogger> getLogger(const char* name)
{
    // The lock covers only the copy, so that this function does not itself hold it while calling
    // into the host.
    std::unique_lock guard(connector.lock);
    const auto registry = connector.registry;
    guard.unlock();
    IHostLogger* logger = registry ? registry->getLogger(name) : nullptr;
    // Shares ownership of the registry but points to the logger. Without a registry it owns
    // nothing, which suits the static nopLogger.
    return {registry, logger ? logger : &nopLogger};
}

} // namespace Tollerwyn
