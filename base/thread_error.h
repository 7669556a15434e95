#pragma once

#include <cstdint>

namespace Tollerwyn::Base::Thread {

enum class ThreadError : int32_t {
    Misuse = -1, ///< A failed wait, or a lock released that is not held, in another mode or out of order.
    ReadHoldUpgraded = -3,
    TooManyLocks = -4,
};

using ThreadErrorHandler = void (*)(ThreadError error);

/// Null restores the default handler, which ends the process. If a handler returns, the refused lock is not taken.
void setThreadErrorHandler(ThreadErrorHandler handler);
void reportThreadError(ThreadError error);

} // namespace Tollerwyn::Base::Thread
