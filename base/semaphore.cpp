#include "base/semaphore.h"

#include <limits>

namespace Tollerwyn::Base::Thread {

void Semaphore::create(uint32_t initialCount)
{
    const std::lock_guard guard(mutex_);
    count_ = initialCount;
    valid_ = true;
}

void Semaphore::close()
{
    const std::lock_guard guard(mutex_);
    valid_ = false;
    changed_.notify_all();
}

bool Semaphore::isValid() const
{
    const std::lock_guard guard(mutex_);
    return valid_;
}

bool Semaphore::wait(int64_t timeoutMs)
{
    std::unique_lock guard(mutex_);
    const auto ready = [this] { return count_ > 0 || !valid_; };
    if (timeoutMs < 0)
        changed_.wait(guard, ready);
    else if (timeoutMs > 0)
        changed_.wait_for(guard, std::chrono::milliseconds(static_cast<uint32_t>(timeoutMs)), ready);
    if (!valid_ || count_ == 0)
        return false;
    --count_;
    return true;
}

bool Semaphore::release(int32_t count)
{
    // Notifies under the mutex, because a waiter that has got through may destroy the semaphore.
    const std::lock_guard guard(mutex_);
    if (!valid_ || count <= 0 || count_ + count > std::numeric_limits<int32_t>::max())
        return false;
    count_ += count;
    if (count == 1)
        changed_.notify_one();
    else
        changed_.notify_all();
    return true;
}

} // namespace Tollerwyn::Base::Thread
