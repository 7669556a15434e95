/*
 * Passes the module's messages to one writer function that the host supplies. Logging is both
 * provider and registry and holds a single Logger, whose address it returns whatever name is asked
 * for, so that pointer is good only while the Logging object lives. The calls for each severity,
 * with a record or plain text, all end in write. Nothing here locks, so the writer must cope with
 * calls from several threads at once.
 */
#include "host/logger.h"

namespace Tollerwyn::Host {

namespace {

class Logger final : public IHostLogger {
public:
    explicit Logger(LogWriter writer) : writer_(std::move(writer)) {}

    // Frees nothing, as the logger is a member of Logging and goes with it.
    void destroy() override {}
    const char* name() override { return "Video"; }
    void configure2() override {}
    void configure3() override {}
    void configure4() override {}
    void configure5() override {}
    int32_t level() override { return static_cast<int32_t>(LogLevel::Info); }
    void configure7() override {}

    bool traceAt(const HostLogRecord* record) override { return trace(record->text); }
    bool trace(const char* text) override { return write(LogLevel::Trace, text); }
    bool debugAt(const HostLogRecord* record) override { return debug(record->text); }
    bool debug(const char* text) override { return write(LogLevel::Debug, text); }
    bool infoAt(const HostLogRecord* record) override { return info(record->text); }
    bool info(const char* text) override { return write(LogLevel::Info, text); }
    bool warningAt(const HostLogRecord* record) override { return warning(record->text); }
    bool warning(const char* text) override { return write(LogLevel::Warning, text); }
    bool errorAt(const HostLogRecord* record) override { return error(record->text); }
    bool error(const char* text) override { return write(LogLevel::Error, text); }
    bool fatalAt(const HostLogRecord* record) override { return fatal(record->text); }
    bool fatal(const char* text) override { return write(LogLevel::Fatal, text); }

private:
    bool write(LogLevel level, const char* text)
    {
        // An empty writer drops the message. The result is true either way, so a caller cannot
        // learn from it whether the text was written.
        if (writer_)
            guarded([&] { writer_(level, text); });
        return true;
    }

    LogWriter writer_;
};

class Logging final : public Implements<IHostLoggingProvider, IHostLoggerRegistry> {
public:
    explicit Logging(LogWriter writer) : logger_(std::move(writer)) {}

    void giveBack(int32_t) override { adopt(this).reset(); }
    bool isAvailable() override { return true; }
    IUnknown* createInstance(const Uid& id) override { return query<IUnknown>(this, id).take(); }
    IHostLogger* getLogger(const char*) override { return &logger_; }

private:
    Logger logger_;
};

} // namespace

IPtr<IHostLoggingProvider> createLoggingProvider(LogWriter writer)
{
    return makeObject<Logging>(std::move(writer));
}

} // namespace Tollerwyn::Host
