#pragma once

#include "base/lock.h"
#include "base/log.h"
#include "morvelt/implements.h"

#include <string>
#include <vector>

namespace Tollerwyn::Test {

/// Keeps the lines of one level that the module logs to it. Any thread may log to it.
class LogJournal final : public Implements<ILogTarget> {
public:
    explicit LogJournal(LogLevel level) : level_(level) {}

    bool attach(ILogSink*) override { return true; }
    bool detach(ILogSink*) override { return true; }
    void log(LogLevel level, const SourceLocation* location, const LogMessage* message) override
    {
        const FGuard guard(lock_);
        if (level != level_)
            return;
        lines_.emplace_back(message->text);
        functions_.emplace_back(location ? location->function : "");
    }

    std::vector<std::string> lines() const
    {
        const FGuard guard(lock_);
        return lines_;
    }
    /// The function that wrote each line.
    std::vector<std::string> functions() const
    {
        const FGuard guard(lock_);
        return functions_;
    }
    /// The lines, one after the other.
    std::string text() const
    {
        std::string all;
        for (const std::string& line : lines())
            all += line;
        return all;
    }
    void clear()
    {
        const FGuard guard(lock_);
        lines_.clear();
        functions_.clear();
    }

private:
    const LogLevel level_;
    mutable FLock lock_;
    std::vector<std::string> lines_;
    std::vector<std::string> functions_;
};

/// Makes the module log to a journal while it lives.
class JournalInstalled {
public:
    explicit JournalInstalled(LogLevel level) : journal(makeObject<LogJournal>(level)) { LogSink::setLogger(journal); }
    ~JournalInstalled() { LogSink::setLogger(nullptr); }
    JournalInstalled(const JournalInstalled&) = delete;
    JournalInstalled& operator=(const JournalInstalled&) = delete;

    const IPtr<LogJournal> journal;
};

} // namespace Tollerwyn::Test
