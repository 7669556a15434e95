/*
 * Gives the host its C entry points for loading, unloading and querying the module, each run
 * through guarded with false or null as the fallback value.
 */
#include "engine/source/module/entry/module.h"
#include "engine/source/module/entry/plugin_factory.h"
#include "engine/source/module/entry/wiring.h"

using namespace Tollerwyn;

#pragma GCC visibility push(default)

extern "C" bool InitDll()
{
    return guarded(false, Video::enterModule);
}

extern "C" bool ExitDll()
{
    return guarded(false, Video::leaveModule);
}

extern "C" IPluginFactory* GetPluginFactory()
{
    return guarded<IPluginFactory*>(nullptr,
                                    [] { return Video::PluginFactory::shared(Video::describeFactory).take(); });
}

#pragma GCC visibility pop
