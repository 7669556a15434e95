/*
 * Gives objects a class name, a private identity and change notification, which is forwarded to
 * one installed handler. Without a handler, a change goes straight to the object's own
 * updateDone().
 */
#include "base/object.h"

#include "platform/system.h"

namespace Tollerwyn {

namespace {
std::atomic<IUpdateDispatcher*> installedHandler{nullptr};
}

bool FObject::isTypeOf(const char* name, bool /*askBaseClass*/) const
{
    return name && std::string_view(name) == "FObject";
}

void FObject::addDependent(IChangeListener* listener)
{
    if (IUpdateDispatcher* handler = updateHandler())
        handler->addDependent(this, listener);
}

void FObject::removeDependent(IChangeListener* listener)
{
    if (IUpdateDispatcher* handler = updateHandler())
        handler->removeDependent(this, listener);
}

void FObject::changed(int32_t message)
{
    if (IUpdateDispatcher* handler = updateHandler())
        handler->triggerUpdates(this, message);
    else
        updateDone(message);
}

void FObject::deferUpdate(int32_t message)
{
    if (IUpdateDispatcher* handler = updateHandler())
        handler->deferUpdates(this, message);
    else
        updateDone(message);
}

const Uid& FObject::classId()
{
    // Made once, on the first call; if that fails, the id stays the default Uid.
    static const Uid id = Platform::createUid().value_or(Uid());
    return id;
}

IUpdateDispatcher* FObject::updateHandler()
{
    return installedHandler;
}

void FObject::setUpdateHandler(IUpdateDispatcher* handler)
{
    // Stored without a reference, so the handler must be uninstalled before it is destroyed.
    installedHandler = handler;
}

void* FObject::findInterface(const Uid& id)
{
    // Must yield the FObject pointer itself, since from() queries for that type.
    return id == classId() ? this : Implements::findInterface(id);
}

} // namespace Tollerwyn
