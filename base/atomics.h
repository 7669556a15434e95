#pragma once

// Kept for hosts; nothing in the module calls it.

#include <atomic>
#include <cstdint>

namespace Tollerwyn {

/// Full barriers, all of them. The first three answer the old value.
inline int32_t atomicExchangeAdd(std::atomic<int32_t>& value, int32_t addend)
{
    return value.fetch_add(addend);
}

inline int32_t atomicIncrement(std::atomic<int32_t>& value)
{
    return atomicExchangeAdd(value, 1);
}

inline int32_t atomicDecrement(std::atomic<int32_t>& value)
{
    return atomicExchangeAdd(value, -1);
}

/// True if it stored.
inline bool atomicCompareExchange(std::atomic<int32_t>& value, int32_t expected, int32_t desired)
{
    return value.compare_exchange_strong(expected, desired);
}

template <class T>
bool atomicCompareExchangePointer(std::atomic<T*>& target, T* expected, T* desired)
{
    return target.compare_exchange_strong(expected, desired);
}

} // namespace Tollerwyn
