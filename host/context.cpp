/*
 * Answers a request for an interface by asking the class registry, the transport and the logging
 * in turn, then the context itself.
 */
#include "host/context.h"

namespace Tollerwyn::Host {

Context::Context(const Options& options)
    : transport_(makeObject<Transport>(options.ticks)), logging_(createLoggingProvider(options.log))
{
    // Calling an empty std::function would throw, so without one the registry is left unfilled.
    if (options.addClasses)
        options.addClasses(*classes_);
}

Result Context::getInterface(const Uid& id, void** object)
{
    for (IUnknown* service : {classes_->asUnknown(), transport_->asUnknown(), static_cast<IUnknown*>(logging_.get())}) {
        if (service->queryInterface(id, object) == Result::Ok)
            return Result::Ok;
    }
    return queryInterface(id, object);
}

Video::IHostGraphics* Context::makeGraphics(int32_t)
{
    return retained(static_cast<IHostGraphics*>(graphics_.get()));
}

} // namespace Tollerwyn::Host
