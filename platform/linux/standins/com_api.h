/*
 * Gives Windows-style code the types, result codes, COM interfaces and functions it needs to
 * compile here. A thread initializes COM, then registers or creates classes, and ends with the
 * matching number of uninitialize calls. Objects are reached through reference-counted interfaces,
 * and errors travel as negative result codes.
 */
#pragma once

// The basic Windows types and the part of COM that we call. Include "platform/com.h" instead of this file.

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using UINT8 = uint8_t;
using UINT16 = uint16_t;
using UINT32 = uint32_t;
using UINT64 = uint64_t;
using ULONG_PTR = uintptr_t;
using SIZE_T = size_t;
using FLOAT = float;
using BOOL = int;
using HANDLE = void*;
using WCHAR = wchar_t; ///< 32 bits wide here, so that L"" literals serve on both platforms.
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using BSTR = WCHAR*;
using HRESULT = LONG;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct SIZE {
    LONG cx;
    LONG cy;
};

// Sixteen bytes without padding: 4 + 2 + 2 + 8. Equality compares the members one by one.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
inline constexpr GUID GUID_NULL{};

constexpr HRESULT S_OK = 0;
// Also a success. CoInitializeEx answers it when the thread was already initialized with the same
// model.
constexpr HRESULT S_FALSE = 1;
// The high bit makes a failure negative in the signed type: 0x80004001 becomes -2147467263.
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
constexpr HRESULT E_POINTER = HRESULT(0x80004003);
constexpr HRESULT E_ABORT = HRESULT(0x80004004);
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005);
constexpr HRESULT E_HANDLE = HRESULT(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT E_NOT_SUFFICIENT_BUFFER = HRESULT(0x8007007A);
constexpr HRESULT RPC_E_CHANGED_MODE = HRESULT(0x80010106);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0);

// Anything that is not negative passes, S_FALSE included, so a comparison with S_OK is a stricter
// test.
constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}

constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

// There is no virtual destructor, so an object must be let go through Release and not by deleting
// an interface pointer.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID id, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID id, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

// The multithreaded model is zero, so it can only be recognized by the absence of the other bit.
enum COINIT { COINIT_MULTITHREADED = 0, COINIT_APARTMENTTHREADED = 2 };
// Registration and creation here ignore the context and the registration flags.
enum CLSCTX { CLSCTX_INPROC_SERVER = 1, CLSCTX_LOCAL_SERVER = 4, CLSCTX_ALL = 0x17 };
enum REGCLS { REGCLS_MULTIPLEUSE = 1 };

#pragma GCC visibility push(default)

// Default visibility keeps these functions exported even where the build hides symbols.
HRESULT CoInitialize(void* reserved);
// Each success, S_FALSE included, needs one CoUninitialize on the same thread.
HRESULT CoInitializeEx(void* reserved, DWORD model);
void CoUninitialize();

/// Knows the classes given to CoRegisterClassObject, on whichever thread. There is no marshalling.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID id, void** object);
// The factory stays referenced until its cookie is revoked.
HRESULT CoRegisterClassObject(REFCLSID classId, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* memory);

BSTR SysAllocString(const WCHAR* text);
// Null text gives a string of `length` zeros. Free the result with SysFreeString and not
// CoTaskMemFree, because it does not point to the start of its allocation.
BSTR SysAllocStringLen(const WCHAR* text, UINT length);
// Reads the stored length, so zeros inside the text are counted and do not end it.
UINT SysStringLen(BSTR text);
void SysFreeString(BSTR text);

#pragma GCC visibility pop
