#pragma GCC visibility push(default)

extern "C" bool InitDll()
{
    return false;
}

extern "C" bool ExitDll()
{
    return false;
}

extern "C" void* GetPluginFactory()
{
    return nullptr;
}

#pragma GCC visibility pop
