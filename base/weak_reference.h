#pragma once

#include <atomic>
#include <memory>

namespace Tollerwyn {

/// What the weak holders of one object share.
struct WeakRecord {
    std::atomic<void*> object; ///< Null once the object has reported its end.
};

/// The records of the process, by the address of their object. An entry goes with the last holder of its record.
namespace WeakRegistry {

std::shared_ptr<WeakRecord> acquire(void* object);
/// Whether the address has an entry.
bool isAlive(const void* object);
/// False if it has none.
bool remove(const void* object, bool clearRecord);

/// For the destructor of an object that may be held weakly, with the address that its holders were given.
inline void objectDied(const void* object)
{
    remove(object, true);
}

} // namespace WeakRegistry

/// Refers to an object without keeping it alive. The user sees to it that the object does not end during a use.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    explicit WeakRef(T* object) : record_(object ? WeakRegistry::acquire(object) : nullptr) {}

    /// Null once the object is gone.
    T* get() const { return record_ ? static_cast<T*>(record_->object.load()) : nullptr; }

private:
    std::shared_ptr<WeakRecord> record_;
};

} // namespace Tollerwyn
