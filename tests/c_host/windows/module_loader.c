#include "tests/c_host/module_loader.h"

#include <windows.h>

void* openModule(const char* path)
{
    return LoadLibraryA(path);
}

void (*findExport(void* module, const char* name))(void)
{
    return (void (*)(void))GetProcAddress((HMODULE)module, name);
}

void closeModule(void* module)
{
    FreeLibrary((HMODULE)module);
}
