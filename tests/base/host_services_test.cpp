#include "base/host_logging.h"
#include "base/host_services.h"
#include "base/semaphore.h"
#include "morvelt/implements.h"
#include "tests/support/wait.h"

#include <gtest/gtest.h>

#include <thread>

namespace Tollerwyn {
namespace {

using Lines = std::vector<std::string>;

/// A logger as a host from another compiler offers it: a pointer to a table of plain functions.
struct RawLogger {
    template <size_t Slot>
    static intptr_t call(RawLogger* self, const void* argument)
    {
        if (Slot < 8)
            return 0;
        const auto* record = static_cast<const HostLogRecord*>(argument);
        const std::string text =
            Slot % 2 ? static_cast<const char*>(argument) : std::string(record->fileName) + " " + record->text;
        self->lines.push_back(std::to_string(Slot) + " " + text);
        return 1;
    }

    using Table = std::array<intptr_t (*)(RawLogger*, const void*), 20>;
    static const Table kTable;

    const Table* table = &kTable;
    Lines lines;
};

const RawLogger::Table RawLogger::kTable = []<size_t... Slots>(std::index_sequence<Slots...>)
{
    return Table{call<Slots>...};
}
(std::make_index_sequence<20>());

struct LoggerRegistry final : Implements<IHostLoggerRegistry> {
    IHostLogger* getLogger(const char* name) override
    {
        return std::string_view(name) == "Morvelt" ? reinterpret_cast<IHostLogger*>(&logger) : nullptr;
    }

    RawLogger logger;
};

struct ScriptedHost final
    : Implements<IHostServiceLocator, IHostLoggingProvider, IHostTransportSource, IHostTimeMapping> {
    Result getInterface(const Uid& id, void** object) override { return queryInterface(id, object); }

    void giveBack(int32_t) override { release(); }
    bool isAvailable() override { return true; }
    IUnknown* createInstance(const Uid&) override { return retained(loggers); }

    bool isRunning() override { return running; }
    double position() override { return 5.0; }
    void addPositionCallback(IPositionCallback* callback) override { playhead = callback; }
    void removePositionCallback(IPositionCallback*) override { playhead = nullptr; }
    void addTransportCallback(ITransportCallback* callback) override { transport = callback; }
    void removeTransportCallback(ITransportCallback*) override { transport = nullptr; }
    double mapTime(double time) override { return 2 * time; }

    IPtr<LoggerRegistry> loggers = makeObject<LoggerRegistry>();
    bool running = false;
    IPositionCallback* playhead = nullptr;
    ITransportCallback* transport = nullptr;
};

struct TransportListener final : Implements<IHostTransportListener> {
    void start(double position, double) override { note("start", position); }
    void stop(double position) override { note("stop", position); }
    void locate(double position) override { note("locate", position); }
    void running(double position, double, double) override { note("tick", position); }

    void note(const std::string& what, double position)
    {
        journal += what + std::to_string(static_cast<int>(position)) + " ";
        if (onCall)
            onCall();
    }

    std::string journal;
    std::function<void()> onCall;
};

class HostServicesTest : public testing::Test {
protected:
    IPtr<ScriptedHost> host = makeObject<ScriptedHost>();
    HostServices services{host->asUnknown()};
    IPtr<TransportListener> listener = makeObject<TransportListener>();
};

TEST_F(HostServicesTest, WhatTheHostLacksIsNull)
{
    EXPECT_FALSE(services.getClassRegistry());
    host->loggers.reset();
    EXPECT_FALSE(services.createLogger());
    EXPECT_FALSE(HostServices(nullptr).createNotifier());
    EXPECT_STREQ(getLogger("Morvelt")->name(), "NopLogger");
    EXPECT_THROW(getLogger("Morvelt")->configure2(), std::logic_error);
}

TEST_F(HostServicesTest, MessagesFromInfoUpReachTheirSlotWhileALoggerIsInstalled)
{
    int evaluated = 0;
    MORVELT_LOG(LogLevel::Fatal, "too early %d", ++evaluated);
    LogSink::setLogger(services.createLogger());
    MORVELT_LOG(LogLevel::Debug, "dropped %d", ++evaluated);
    MORVELT_LOG(LogLevel::Info, "%lld frames", 1LL << 40);
    log(LogLevel::Error, nullptr, "%12000d", 0);
    LogSink::setLogger(nullptr);
    MORVELT_LOG(LogLevel::Fatal, "too late %d", ++evaluated);

    EXPECT_EQ(host->loggers->logger.lines,
              (Lines{"12 host_services_test.cpp 1099511627776 frames", "17 " + std::string(9999, ' ')}));
    EXPECT_EQ(evaluated, 0);
    EXPECT_FALSE(isLoggingConnected());
}

TEST_F(HostServicesTest, TheConnectionEndsWithItsLastTarget)
{
    auto first = services.createLogger(), second = services.createLogger();
    first.reset();
    EXPECT_TRUE(isLoggingConnected());
    second.reset();
    EXPECT_FALSE(isLoggingConnected());
}

TEST_F(HostServicesTest, TheLoggerMayComeAndGoWhileAnotherThreadLogs)
{
    std::atomic<int> written{0};
    const std::jthread writer([&](std::stop_token stop) {
        while (!stop.stop_requested())
            MORVELT_LOG(LogLevel::Error, "%d", ++written);
    });
    for (int round = 0; round < 20; ++round) {
        const int before = written;
        LogSink::setLogger(createHostLoggerRef(makeObject<LoggerRegistry>().get()));
        EXPECT_TRUE(Tollerwyn::Test::waitUntil([&] { return written > before + 1; }));
        LogSink::setLogger(nullptr);
    }
}

TEST_F(HostServicesTest, ANewListenerLearnsTheStateOfTheTransport)
{
    const auto transport = services.createNotifier();
    host->running = true;
    EXPECT_TRUE(transport->addListener(listener.get()));
    EXPECT_FALSE(transport->addListener(listener.get()));
    EXPECT_EQ(listener->journal, "locate5 start5 ");
    EXPECT_TRUE(transport->removeListener(listener.get()));
    EXPECT_FALSE(transport->removeListener(listener.get()));
    EXPECT_FALSE(host->transport || host->playhead);
}

TEST_F(HostServicesTest, AStartGoesBackToWhereTheTransportWasLocated)
{
    const auto transport = services.createNotifier();
    transport->addListener(listener.get());
    host->transport->located(7);
    host->playhead->positionChanged(9);
    host->transport->started();
    host->playhead->positionChanged(1);
    host->transport->running(8, 8, 0);
    host->transport->stopped();
    host->transport->started();
    EXPECT_EQ(listener->journal, "locate5 stop5 locate7 locate9 locate7 start7 tick8 stop8 start8 ");
}

TEST_F(HostServicesTest, TimesAreMappedWhileAListenerBlocks)
{
    const auto transport = services.createNotifier();
    transport->addListener(listener.get());
    Base::Thread::Semaphore entered, mayLeave;
    listener->onCall = [&] { EXPECT_TRUE(entered.release() && mayLeave.wait(60000)); };
    const std::jthread caller([&] { host->transport->located(1); });
    entered.wait();
    EXPECT_EQ(transport->mapTime(3), 6);
    mayLeave.release();
}

} // namespace
} // namespace Tollerwyn
