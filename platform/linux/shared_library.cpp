/*
 * Loads shared objects through the dynamic loader and closes them with their owner, so a symbol
 * must not be used after its library object is gone.
 */
#include "platform/shared_library.h"

#include <stdexcept>

#include <dlfcn.h>

namespace Tollerwyn::Platform {

// RTLD_NOW makes a missing function fail here and not at its first call.
SharedLibrary::SharedLibrary(const std::filesystem::path& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
    if (!handle_)
        throw std::runtime_error(dlerror());
}

SharedLibrary::~SharedLibrary()
{
    dlclose(handle_);
}

void* SharedLibrary::findSymbol(const char* name) const
{
    return dlsym(handle_, name);
}

// For example, `codec` becomes `libcodec.so`.
std::filesystem::path SharedLibrary::fileName(std::string_view name)
{
    return "lib" + std::string(name) + ".so";
}

std::filesystem::path programDirectory()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

void* currentModuleHandle()
{
    Dl_info info{};
    // Any address inside this module would do, since the loader looks up the module that holds it.
    dladdr(reinterpret_cast<void*>(&currentModuleHandle), &info);
    return info.dli_fbase;
}

} // namespace Tollerwyn::Platform
