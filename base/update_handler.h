#pragma once

#include "base/lock.h"
#include "base/object.h"

#include <deque>
#include <list>
#include <unordered_map>
#include <vector>

namespace Tollerwyn {

/// Delivers or drops the changes that deferUpdates has queued.
struct IDeferredUpdates : IUnknown {
    static constexpr InterfaceId<IDeferredUpdates> iid{"030B780C-D6E6-418D-8CE0-0BC209C834D4"};

    virtual Result cancelUpdates(IUnknown* object) = 0;
    /// Null means all objects. The changes of an object whose listeners are being told just now stay queued.
    virtual Result triggerDeferedUpdates(IUnknown* object) = 0;
};

/// The dispatcher behind FObject's change notification. Any thread may call it; listeners are called without its lock.
class UpdateHandler final : public Named<UpdateHandler, Extends<FObject, IUpdateDispatcher, IDeferredUpdates>> {
public:
    static constexpr const char* kClassName = "UpdateHandler";

    /// Installs itself as FObject's handler unless there is one.
    UpdateHandler();
    ~UpdateHandler() override;

    /// Makes the process-wide handler, or finds it, and installs it.
    static void install();

    using FObject::addDependent;
    using FObject::removeDependent;
    Result addDependent(IUnknown* object, IChangeListener* listener) override;
    Result removeDependent(IUnknown* object, IChangeListener* listener) override;
    Result triggerUpdates(IUnknown* object, int32_t message) override;
    Result deferUpdates(IUnknown* object, int32_t message) override;
    Result cancelUpdates(IUnknown* object) override;
    Result triggerDeferedUpdates(IUnknown* object) override;

private:
    using Listeners = std::vector<IChangeListener*>;

    struct Change {
        IUnknown* key;
        int32_t message;
        bool operator==(const Change&) const = default;
    };

    /// A walk in progress. A listener that is removed meanwhile becomes null here.
    struct Delivery {
        IUnknown* key;
        Listeners listeners;
    };

    bool tellListeners(const Change& change);

    FLock lock_;
    std::unordered_map<IUnknown*, Listeners> dependents_;
    std::deque<Change> deferred_;
    std::list<Delivery> deliveries_;
};

} // namespace Tollerwyn
