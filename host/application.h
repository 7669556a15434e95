#pragma once

#include "host/context.h"
#include "host/module.h"
#include "morvelt/file_handler.h"
#include "platform/decklink/simulated_driver.h"

namespace Tollerwyn::Host {

/// What every use of the module begins with: the host's services, the library, and its file handler.
/// It outlives the files, players and other classes that are made from it, and ends on the thread that made it.
class Application {
public:
    explicit Application(const Context::Options& options = {})
        : context_(makeObject<Context>(options)), fileHandler_(start(ClassId::kVideoFileHandler))
    {}

    Context& context() const { return *context_; }
    const Module& module() const { return module_; }
    /// It has no card until one is plugged in.
    Platform::SimulatedDriver& cardDriver() const { return cardDriver_; }
    IPtr<IFileHandler> fileHandler() const { return fileHandler_.as<IFileHandler>(); }

    /// Creates and initialises one of the module's classes.
    Component start(const Uid& classId) const { return {module_, classId, context_->asUnknown()}; }

private:
    mutable Platform::SimulatedDriver cardDriver_;
    IPtr<Context> context_;
    Module module_;
    Component fileHandler_;
};

} // namespace Tollerwyn::Host
