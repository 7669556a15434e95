#include "tests/c_host/module_loader.h"

#include <dlfcn.h>
#include <string.h>

void* openModule(const char* path)
{
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void (*findExport(void* module, const char* name))(void)
{
    void (*function)(void) = NULL;
    /* The object pointer that dlsym answers is the address of the function. */
    void* symbol = dlsym(module, name);
    memcpy(&function, &symbol, sizeof symbol);
    return function;
}

void closeModule(void* module)
{
    dlclose(module);
}
