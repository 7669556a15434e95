#pragma once

#include <filesystem>
#include <string_view>

namespace Tollerwyn::Platform {

/// A library loaded at run time, and unloaded with this object.
class SharedLibrary {
public:
    /// Throws std::runtime_error with the system's reason.
    explicit SharedLibrary(const std::filesystem::path& path);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    /// The exported function, or null: `library.find<bool()>("InitDll")`.
    template <class Function>
    Function* find(const char* name) const
    {
        return reinterpret_cast<Function*>(findSymbol(name));
    }

    /// "morvelt.dll" or "libmorvelt.so" for "morvelt".
    static std::filesystem::path fileName(std::string_view name);

private:
    void* findSymbol(const char* name) const;

    void* handle_;
};

/// The folder that holds the running program.
std::filesystem::path programDirectory();

/// The system's handle of the program or library that this code is linked into.
void* currentModuleHandle();

} // namespace Tollerwyn::Platform
