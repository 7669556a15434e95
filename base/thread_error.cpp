/*
 * Hands thread errors to one process-wide handler, and aborts the process if none is installed.
 */
#include "base/thread_error.h"

#include <atomic>
#include <cstdlib>

namespace Tollerwyn::Base::Thread {

namespace {
std::atomic<ThreadErrorHandler> installedHandler{nullptr};
}

void setThreadErrorHandler(ThreadErrorHandler handler)
{
    installedHandler = handler;
}

void reportThreadError(ThreadError error)
{
    // Read once, so the handler tested is the one called.
    const ThreadErrorHandler handler = installedHandler;
    if (!handler)
        std::abort();
    handler(error);
}

} // namespace Tollerwyn::Base::Thread
