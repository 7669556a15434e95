#pragma once

// Kept for hosts; nothing in the module calls it.

#include "platform/thread.h"

#include <span>

namespace Tollerwyn::Base::Thread {

/// The priority of the whole process.
namespace ProcessPriority {

inline bool setHigh(bool high)
{
    return Platform::setProcessPriorityClass(high ? Platform::PriorityClass::High : Platform::PriorityClass::Normal);
}

inline bool setAboveNormal(bool above)
{
    return Platform::setProcessPriorityClass(above ? Platform::PriorityClass::AboveNormal
                                                   : Platform::PriorityClass::BelowNormal);
}

inline bool setBoost(bool enabled)
{
    return Platform::setProcessPriorityBoost(enabled);
}

} // namespace ProcessPriority

/// Finds the threads that a call into foreign code has started.
class ThreadSnapshot {
public:
    /// Notes the first 256 threads of the process.
    bool take();
    /// Adds those that have come since to the new ones, up to 32, provided that the process has more threads now.
    void findNew();
    std::span<const uint32_t> newIds() const { return new_; }
    /// Null if there is no new thread at that index.
    std::shared_ptr<void> openNew(int32_t index) const;

private:
    std::vector<uint32_t> known_;
    std::vector<uint32_t> new_;
};

} // namespace Tollerwyn::Base::Thread
