#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tollerwyn::Platform {

/// The values are those of Windows.
enum class ThreadPriority : int32_t {
    Idle = -15,
    Lowest = -2,
    BelowNormal = -1,
    Normal = 0,
    AboveNormal = 1,
    Highest = 2,
    TimeCritical = 15,
};

enum class PriorityClass { BelowNormal, Normal, AboveNormal, High, Other };

/// The processors a thread may run on, within a group of 64, and the one it prefers.
struct ThreadAffinity {
    uint16_t group = 0;
    uint64_t mask = ~uint64_t{0};
    uint8_t idealProcessor = 0;
};

/// A thread of the system. Destroying the object neither stops a running thread nor waits for it.
class NativeThread {
public:
    /// Makes a suspended thread, or null. Once resumed it names itself for the debugger and runs the body with COM
    /// initialised. The body's answer is the exit code; an exception that escapes gives 0.
    static std::unique_ptr<NativeThread> create(std::string name, std::function<uint32_t()> body);

    virtual ~NativeThread() = default;

    virtual void resume() = 0;
    /// True once the thread has ended. A negative time-out is no limit.
    virtual bool wait(int64_t timeoutMs) = 0;
    /// Ends the thread from outside: at once on Windows, at its next blocking call on Linux.
    virtual void terminate() = 0;
    /// A priority that Linux reserves for privileged users counts as set.
    virtual bool setPriority(ThreadPriority priority) = 0;
    virtual std::optional<ThreadAffinity> affinity() const = 0;
    /// 0, or the system's error code.
    virtual uint32_t setAffinity(const ThreadAffinity& affinity) = 0;

    virtual uint32_t id() const = 0;
    virtual void* handle() const = 0;
    /// Valid once wait() has answered true.
    virtual uint32_t exitCode() const = 0;
};

uint32_t currentThreadId();
/// The ids of all threads of the process; empty if they cannot be listed.
std::vector<uint32_t> processThreadIds();
/// A handle through which a thread's settings can be changed, or null. On Linux it points to the id.
std::shared_ptr<void> openThread(uint32_t id);

PriorityClass processPriorityClass();
bool setProcessPriorityClass(PriorityClass priorityClass);
/// False on Linux, which does not boost.
bool setProcessPriorityBoost(bool enabled);

/// Slots that hold one pointer for each thread, null at first.
std::optional<uint32_t> allocateThreadSlot();
void freeThreadSlot(uint32_t slot);
void* threadSlotValue(uint32_t slot);
bool setThreadSlotValue(uint32_t slot, void* value);

} // namespace Tollerwyn::Platform
