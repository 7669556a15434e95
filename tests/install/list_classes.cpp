/*
 * Loads the module at MODULE_PATH, prints the name of each class its factory can describe, and
 * exits with 0 only if the module's entry and exit functions both succeed.
 */
#include <morvelt/iptr.h>
#include <morvelt/plugin_factory.h>

#include <dlfcn.h>

#include <cstdio>

int main()
{
    using namespace Tollerwyn;
    void* library = dlopen(MODULE_PATH, RTLD_NOW);
    if (!library || !reinterpret_cast<ModuleEntryFunction*>(dlsym(library, "InitDll"))())
        return 1;
    IPtr<IPluginFactory> factory =
        adopt(reinterpret_cast<GetPluginFactoryFunction*>(dlsym(library, "GetPluginFactory"))());
    for (int32_t index = 0; index < factory->countClasses(); ++index) {
        if (ClassInfo info; factory->getClassInfo(index, &info) == Result::Ok)
            std::puts(info.name);
    }
    // The factory lives in the module, so its reference goes before ExitDll.
    factory.reset();
    return reinterpret_cast<ModuleEntryFunction*>(dlsym(library, "ExitDll"))() ? 0 : 1;
}
