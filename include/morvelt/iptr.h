#pragma once

#include "morvelt/unknown.h"

#include <cstddef>
#include <utility>

namespace Tollerwyn {

/// Owns one reference to a component object.
template <class T>
class IPtr {
public:
    IPtr() = default;
    IPtr(std::nullptr_t) {}
    /// Shares a borrowed pointer. For an owned one use adopt().
    explicit IPtr(T* object) : object_(object)
    {
        if (object_)
            object_->addRef();
    }
    IPtr(const IPtr& other) : IPtr(other.object_) {}
    IPtr(IPtr&& other) noexcept : object_(other.take()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    IPtr(IPtr<U> other) noexcept : object_(other.take())
    {}
    ~IPtr() { reset(); }

    IPtr& operator=(IPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }

    static IPtr adopt(T* owned) noexcept
    {
        IPtr result;
        result.object_ = owned;
        return result;
    }

    void reset()
    {
        if (T* object = take())
            object->release();
    }

    /// Hands the reference to the caller.
    [[nodiscard]] T* take() noexcept { return std::exchange(object_, nullptr); }

    /// For an out parameter that stores an owned pointer.
    T** put()
    {
        reset();
        return &object_;
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    friend bool operator==(const IPtr& a, const IPtr& b) { return a.object_ == b.object_; }
    friend bool operator==(const IPtr& a, std::nullptr_t) { return a.object_ == nullptr; }

private:
    T* object_ = nullptr;
};

/// Takes over the reference that an operation returned.
template <class T>
IPtr<T> adopt(T* owned) noexcept
{
    return IPtr<T>::adopt(owned);
}

/// A new reference, for an operation that returns an owned pointer.
template <class T>
[[nodiscard]] T* retained(T* object)
{
    return IPtr<T>(object).take();
}

template <class T>
[[nodiscard]] T* retained(const IPtr<T>& object)
{
    return retained(object.get());
}

/// Makes a component object and owns its first reference.
template <class T, class... Arguments>
IPtr<T> makeObject(Arguments&&... arguments)
{
    return adopt(new T(std::forward<Arguments>(arguments)...));
}

/// Null if the object is null or does not answer the id.
template <class Interface, class T>
IPtr<Interface> query(T* object, const Uid& id)
{
    void* answer = nullptr;
    if (!object || object->queryInterface(id, &answer) != Result::Ok)
        return nullptr;
    return adopt(static_cast<Interface*>(answer));
}

template <Queryable Interface, class T>
IPtr<Interface> query(T* object)
{
    return query<Interface>(object, Interface::iid);
}

template <Queryable Interface, class T>
IPtr<Interface> query(const IPtr<T>& object)
{
    return query<Interface>(object.get());
}

} // namespace Tollerwyn
