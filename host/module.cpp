/*
 * Loads the module's library, starts it and takes its factory, from which components are made, and
 * stops it again after releasing that factory.
 */
#include "host/module.h"

namespace Tollerwyn::Host {

std::filesystem::path Module::defaultPath()
{
    const std::filesystem::path name = Platform::SharedLibrary::fileName("morvelt");
    const std::filesystem::path folder = Platform::programDirectory();
    const std::filesystem::path installed = folder.parent_path() / "lib" / name;
    // With neither file there, the answer is still the path beside the program.
    return !std::filesystem::exists(folder / name) && std::filesystem::exists(installed) ? installed : folder / name;
}

Module::Module(const std::filesystem::path& path) : library_(path), exit_(library_.find<ModuleEntryFunction>("ExitDll"))
{
    auto* init = library_.find<ModuleEntryFunction>("InitDll");
    auto* getFactory = library_.find<GetPluginFactoryFunction>("GetPluginFactory");
    // init() is called last, so a library that lacks another entry point is not started.
    if (!init || !exit_ || !getFactory || !init())
        throw std::runtime_error("the module does not start");
    factory_ = adopt(getFactory());
    if (!factory_) {
        // A constructor that throws gets no destructor call, so the stop is made here.
        exit_();
        throw std::runtime_error("the module has no factory");
    }
}

Module::~Module()
{
    // Members are destroyed after this body, so without the reset the factory would be released
    // after the stop.
    factory_.reset();
    exit_();
}

Component::Component(const Module& module, const Uid& classId, IUnknown* context)
    : instance_(module.create<IHostedComponent>(classId))
{
    if (instance_->initialize(context) != Result::Ok)
        throw std::runtime_error("a class of the module cannot be initialised");
}

} // namespace Tollerwyn::Host
