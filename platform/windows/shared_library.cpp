#include "platform/shared_library.h"

#include <stdexcept>

#include <windows.h>

namespace Tollerwyn::Platform {

SharedLibrary::SharedLibrary(const std::filesystem::path& path) : handle_(LoadLibraryW(path.c_str()))
{
    if (handle_)
        return;
    const std::string reason = std::system_category().message(static_cast<int>(GetLastError()));
    const std::u8string name = path.u8string();
    throw std::runtime_error(std::string(name.begin(), name.end()) + ": " + reason);
}

SharedLibrary::~SharedLibrary()
{
    FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::findSymbol(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::filesystem::path SharedLibrary::fileName(std::string_view name)
{
    return std::string(name) + ".dll";
}

std::filesystem::path programDirectory()
{
    constexpr DWORD kLongestPath = 32768;
    std::wstring path(kLongestPath, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), kLongestPath));
    return std::filesystem::path(path).parent_path();
}

void* currentModuleHandle()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const wchar_t*>(&currentModuleHandle), &module);
    return module;
}

} // namespace Tollerwyn::Platform
