#pragma once

#include "base/lock.h"
#include "engine/source/libraries/decklink/driver_object.h"
#include "morvelt/implements.h"

#include <vector>

namespace Tollerwyn::Video {

/// Called on the driver's thread, one call at a time.
struct IDeckLinkDeviceListener {
    virtual void onDeviceArrived(IDeckLink& device) = 0;
    virtual void onDeviceRemoved(IDeckLink& device) = 0;

protected:
    ~IDeckLinkDeviceListener() = default;
};

/// Passes the driver's reports of cards on. Listeners are borrowed; removing one waits for a report that is under way.
class DeckLinkDeviceNotifier final : public DriverObject<IDeckLinkDeviceNotificationCallback> {
public:
    void addListener(IDeckLinkDeviceListener* listener)
    {
        const FGuard guard(lock_);
        listeners_.push_back(listener);
    }

    void removeListener(IDeckLinkDeviceListener* listener)
    {
        const FGuard guard(lock_);
        std::erase(listeners_, listener);
    }

    HRESULT DeckLinkDeviceArrived(IDeckLink* device) override
    {
        return tell(&IDeckLinkDeviceListener::onDeviceArrived, device);
    }

    HRESULT DeckLinkDeviceRemoved(IDeckLink* device) override
    {
        return tell(&IDeckLinkDeviceListener::onDeviceRemoved, device);
    }

private:
    HRESULT tell(void (IDeckLinkDeviceListener::*operation)(IDeckLink&), IDeckLink* device)
    {
        if (!device)
            return E_POINTER;
        const FGuard guard(lock_);
        for (IDeckLinkDeviceListener* listener : listeners_)
            guarded([&] { (listener->*operation)(*device); });
        return S_OK;
    }

    FLock lock_;
    std::vector<IDeckLinkDeviceListener*> listeners_;
};

} // namespace Tollerwyn::Video
