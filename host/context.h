#pragma once

#include "host/class_registry.h"
#include "host/graphics/graphics_service.h"
#include "host/logger.h"
#include "host/transport.h"

namespace Tollerwyn::Host {

/// What the host hands to the module's classes, and through which they find all its services.
class Context final : public Implements<IHostServiceLocator, IHostGraphicsMaker> {
public:
    struct Options {
        /// Empty to drop the module's messages.
        LogWriter log;
        Transport::Ticks ticks = Transport::Ticks::Timed;
        /// Fills the class registry.
        std::function<void(ClassRegistry&)> addClasses = addPlatformClasses;
    };

    explicit Context(const Options& options);

    ClassRegistry& classes() { return *classes_; }
    GraphicsService& graphics() { return *graphics_; }
    Transport& transport() { return *transport_; }

    Result getInterface(const Uid& id, void** object) override;
    Video::IHostGraphics* makeGraphics(int32_t flags) override;

private:
    IPtr<ClassRegistry> classes_ = makeObject<ClassRegistry>();
    IPtr<GraphicsService> graphics_ = makeObject<GraphicsService>();
    IPtr<Transport> transport_;
    IPtr<IHostLoggingProvider> logging_;
};

} // namespace Tollerwyn::Host
