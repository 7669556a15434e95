#pragma once

// COM: the system's on Windows, the stand-in's on Linux. Inside our namespaces its root interface is `::IUnknown`.
#ifdef _WIN32
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#else
#include "platform/linux/standins/com_api.h"
#endif

#include "morvelt/uid.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace Tollerwyn::Platform {

/// From the registry form without its braces.
constexpr GUID makeGuid(const char (&text)[37])
{
    return std::bit_cast<GUID>(Uid(text));
}

/// The id of a COM interface: the system's, or the one given with MORVELT_COM_ID.
template <class Interface>
#ifdef _WIN32
GUID iidOf()
{
    return __uuidof(Interface);
}
#else
GUID iidOf() = delete;
#endif

} // namespace Tollerwyn::Platform

/// Gives an interface that we declare ourselves its id. Write it outside every namespace.
#define MORVELT_COM_ID(Interface, text)                                                                                \
    template <>                                                                                                        \
    inline GUID Tollerwyn::Platform::iidOf<Interface>()                                                                \
    {                                                                                                                  \
        constexpr GUID id = makeGuid(text);                                                                            \
        return id;                                                                                                     \
    }                                                                                                                  \
    static_assert(std::is_base_of_v<::IUnknown, Interface>)

#ifndef _WIN32
MORVELT_COM_ID(::IUnknown, "00000000-0000-0000-C000-000000000046");
MORVELT_COM_ID(IClassFactory, "00000001-0000-0000-C000-000000000046");

/// The last two arguments of a function that answers an interface by its id, from a `T**` such as `ComPtr::put()`.
#define IID_PPV_ARGS(out)                                                                                              \
    Tollerwyn::Platform::iidOf<std::remove_reference_t<decltype(**(out))>>(), reinterpret_cast<void**>(out)
#endif

namespace Tollerwyn::Platform {

/// Owns one reference to a COM object.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    /// Shares a borrowed pointer. For an owned one use adopt().
    explicit ComPtr(T* object) : object_(object)
    {
        if (object_)
            object_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(other.take()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U> other) noexcept : object_(other.take())
    {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }

    static ComPtr adopt(T* owned) noexcept
    {
        ComPtr result;
        result.object_ = owned;
        return result;
    }

    void reset()
    {
        if (T* object = take())
            object->Release();
    }

    /// Hands the reference to the caller.
    [[nodiscard]] T* take() noexcept { return std::exchange(object_, nullptr); }

    /// For an out parameter that stores an owned pointer.
    T** put()
    {
        reset();
        return &object_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    /// Stores a new reference in an out parameter.
    template <class U>
    HRESULT copyTo(U** out) const
    {
        if (!out)
            return E_POINTER;
        *out = ComPtr(*this).take();
        return S_OK;
    }

    /// Null if this is null or does not answer the id.
    template <class Interface>
    ComPtr<Interface> as() const
    {
        void* answer = nullptr;
        if (!object_ || FAILED(object_->QueryInterface(iidOf<Interface>(), &answer)))
            return nullptr;
        return ComPtr<Interface>::adopt(static_cast<Interface*>(answer));
    }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.object_ == b.object_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.object_ == nullptr; }

private:
    T* object_ = nullptr;
};

namespace Detail {

template <class Interface>
struct InheritedElsewhere {};

/// `Interface`, unless another of the list already derives from it.
template <class Interface, class... List>
using ComBase = std::conditional_t<((std::is_base_of_v<Interface, List> && !std::is_same_v<Interface, List>) || ...),
                                   InheritedElsewhere<Interface>, Interface>;

} // namespace Detail

/// Reference counting and `QueryInterface` for a class that implements the listed COM interfaces. To answer the id of
/// a parent interface as well, list it after its child:
///
///     class Sample final : public ComObject<IMFSample, IMFAttributes> { ... };
///     ComPtr<Sample> sample = makeComObject<Sample>();
template <class First, class... Rest>
class ComObject : public First, public Detail::ComBase<Rest, First, Rest...>... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID id, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = findInterface(id);
        if (!*object)
            return E_NOINTERFACE;
        static_cast<::IUnknown*>(*object)->AddRef();
        return S_OK;
    }

    ULONG AddRef() override { return ++references_; }

    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            destroy();
        return left;
    }

    /// The one pointer by which the object is identified.
    ::IUnknown* asUnknown() { return static_cast<First*>(this); }

protected:
    virtual ~ComObject() = default;

    /// The borrowed interface of that id, or null. Override it to answer further ids, or to hide one.
    virtual void* findInterface(REFIID id)
    {
        if (id == iidOf<::IUnknown>() || id == iidOf<First>())
            return static_cast<First*>(this);
        void* found = nullptr;
        ((found = id == iidOf<Rest>() ? static_cast<Rest*>(this) : found), ...);
        return found;
    }

    /// Runs when the last reference goes. A pooled object overrides it to return to its pool; AddRef revives it.
    virtual void destroy() { delete this; }

private:
    std::atomic<ULONG> references_{1};
};

/// Makes a COM object and owns its first reference.
template <class T, class... Arguments>
ComPtr<T> makeComObject(Arguments&&... arguments)
{
    return ComPtr<T>::adopt(new T(std::forward<Arguments>(arguments)...));
}

/// Keeps COM initialised on the calling thread, on which it must also be destroyed.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_MULTITHREADED) : result_(CoInitializeEx(nullptr, model)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    /// RPC_E_CHANGED_MODE means that the thread already lives in the other kind of apartment, where COM works too.
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

} // namespace Tollerwyn::Platform
