#pragma once

#include "morvelt/unknown.h"

#include <optional>

namespace Tollerwyn::Base::Thread {

/// Holds one reference for each thread. An FThread releases its own when it ends; other threads set null first.
class ThreadLocal {
public:
    ThreadLocal();
    /// Releases the calling thread's value.
    ~ThreadLocal();
    ThreadLocal(const ThreadLocal&) = delete;
    ThreadLocal& operator=(const ThreadLocal&) = delete;

    /// False if the system had no slot left.
    bool isValid() const { return slot_.has_value(); }
    IUnknown* get() const;
    bool set(IUnknown* value);

    /// Releases the calling thread's value of every slot.
    static void releaseAll();

private:
    std::optional<uint32_t> slot_;
};

} // namespace Tollerwyn::Base::Thread
