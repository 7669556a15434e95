/*
 * Keeps a table of class factories for the whole process and a count of COM initializations for
 * each thread, and serves memory and strings from the C heap. Registration stores a factory and
 * hands out a cookie, creation finds the factory by class, and revocation removes it by cookie.
 * Registering and creating need an initialized thread, or some thread in the multithreaded
 * apartment.
 */
#include "platform/com.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <vector>

using Tollerwyn::Platform::ComPtr;

namespace {

// `entries` counts the successful initializations not yet undone, and `multithreaded` has a
// meaning only while that count is above zero.
struct Apartment {
    int entries = 0;
    bool multithreaded = false;
};
thread_local Apartment apartment;
/// While any thread is in the multithreaded apartment, threads that never joined one belong to it too.
std::atomic<int> multithreadedMembers;

bool isInitialized()
{
    return apartment.entries > 0 || multithreadedMembers > 0;
}

struct RegisteredClass {
    DWORD cookie;
    CLSID id;
    ComPtr<IClassFactory> factory;
};
std::mutex classesMutex;
std::vector<RegisteredClass> classes;
DWORD lastCookie = 0;

ComPtr<IClassFactory> findFactory(REFCLSID id)
{
    const std::lock_guard lock(classesMutex);
    // If a class was registered twice, the earlier entry that is still present wins.
    const auto found = std::ranges::find(classes, id, &RegisteredClass::id);
    return found == classes.end() ? nullptr : found->factory;
}

} // namespace

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void*, DWORD model)
{
    const bool multithreaded = !(model & COINIT_APARTMENTTHREADED);
    // A refusal changes no count, so the caller must not balance it with CoUninitialize.
    if (apartment.entries > 0 && apartment.multithreaded != multithreaded)
        return RPC_E_CHANGED_MODE;
    apartment.multithreaded = multithreaded;
    // Counts entries and not threads, so nested initializations are undone one at a time.
    multithreadedMembers += multithreaded;
    return apartment.entries++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (apartment.entries == 0)
        return;
    --apartment.entries;
    multithreadedMembers -= apartment.multithreaded;
}

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD, REFIID id, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!isInitialized())
        return CO_E_NOTINITIALIZED;
    const auto factory = findFactory(classId);
    // The lock is no longer held here, so a factory may itself register or revoke classes.
    return factory ? factory->CreateInstance(outer, id, object) : REGDB_E_CLASSNOTREG;
}

HRESULT CoRegisterClassObject(REFCLSID classId, IUnknown* factory, DWORD, DWORD, DWORD* cookie)
{
    auto classFactory = ComPtr(factory).as<IClassFactory>();
    if (!classFactory || !cookie)
        return E_INVALIDARG;
    if (!isInitialized())
        return CO_E_NOTINITIALIZED;
    const std::lock_guard lock(classesMutex);
    *cookie = ++lastCookie;
    classes.push_back({*cookie, classId, std::move(classFactory)});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    // Declared before the lock and so destroyed after it: a factory's destructor can call back
    // into these functions without a deadlock.
    ComPtr<IClassFactory> releasedAfterUnlocking;
    const std::lock_guard lock(classesMutex);
    const auto found = std::ranges::find(classes, cookie, &RegisteredClass::cookie);
    if (found == classes.end())
        return E_INVALIDARG;
    releasedAfterUnlocking = std::move(found->factory);
    classes.erase(found);
    return S_OK;
}

void* CoTaskMemAlloc(SIZE_T size)
{
    return std::malloc(size);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}

BSTR SysAllocString(const WCHAR* text)
{
    return text ? SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text))) : nullptr;
}

// The element before the text holds its length.
BSTR SysAllocStringLen(const WCHAR* text, UINT length)
{
    // The two extra elements are the length in front and the terminating zero behind. A length of
    // 3 allocates 5 elements: the length at 0, the text at 1 to 3 and the zero at 4.
    auto* block = static_cast<WCHAR*>(std::calloc(size_t{length} + 2, sizeof(WCHAR)));
    if (!block)
        return nullptr;
    block[0] = static_cast<WCHAR>(length);
    if (text)
        std::copy_n(text, length, block + 1);
    return block + 1;
}

UINT SysStringLen(BSTR text)
{
    return text ? static_cast<UINT>(text[-1]) : 0;
}

void SysFreeString(BSTR text)
{
    // The allocation begins one element before the text.
    if (text)
        std::free(text - 1);
}
