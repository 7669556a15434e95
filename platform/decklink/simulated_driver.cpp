/*
 * Stands in for DeckLink device discovery inside the process: a registered class factory makes
 * discovery objects, which share one bus with the driver. Plugging or unplugging a card, or
 * installing a callback, queues reports under the bus's mutex. The bus's thread takes them off one
 * at a time and calls the callback with the mutex released. Factory and discovery objects hold
 * shares of the bus, so it and its thread last until the final share is gone.
 */
#include "platform/decklink/simulated_driver.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace Tollerwyn::Platform {

/// The cards, the listeners and the thread that tells these of those. Discovery objects may outlive the driver.
class SimulatedDriver::Bus {
public:
    // Reports still queued are discarded, because run() checks ending_ before it takes the next
    // one.
    ~Bus()
    {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void setPlugged(const ComPtr<SimulatedCard>& card, bool plugged)
    {
        const std::lock_guard lock(mutex_);
        // Plugging in a card twice, or unplugging one that is not in, reports nothing.
        if (!card || plugged == (std::ranges::count(cards_, card) != 0))
            return;
        card->setConnected(plugged);
        if (plugged)
            cards_.push_back(card);
        else
            std::erase(cards_, card);
        for (const auto& [discovery, callback] : listeners_)
            reports_.push_back({discovery, card, plugged});
        changed_.notify_all();
    }

    bool listen(const Discovery* discovery, IDeckLinkDeviceNotificationCallback* callback)
    {
        const std::lock_guard lock(mutex_);
        if (!listeners_.emplace(discovery, ComPtr(callback)).second)
            return false;
        // A late listener gets an arrival for each card already plugged in, in plugging order.
        for (const auto& card : cards_)
            reports_.push_back({discovery, card, true});
        changed_.notify_all();
        return true;
    }

    /// Waits for a report that is under way to that listener.
    void stopListening(const Discovery* discovery)
    {
        std::unique_lock lock(mutex_);
        // The extracted node holds the callback's reference until after the unlock below, so a
        // destructor set off by its release can call the bus without deadlock.
        const auto listener = listeners_.extract(discovery);
        // reportFirst() finds the listener with at(), which throws if it is missing, so its queued
        // reports must go in the same locked step.
        std::erase_if(reports_, [&](const Report& report) { return report.to == discovery; });
        changed_.notify_all();
        // A callback may uninstall itself during a report; waiting here would then make the bus
        // thread wait for itself.
        if (std::this_thread::get_id() != thread_.get_id())
            changed_.wait(lock, [&] { return reportingTo_ != discovery; });
        lock.unlock();
    }

    void waitUntilReported()
    {
        std::unique_lock lock(mutex_);
        // The report under way has already left the queue, so an empty queue alone does not mean
        // it was delivered. A callback must not wait here, as reportingTo_ stays set until it
        // returns.
        changed_.wait(lock, [&] { return reports_.empty() && !reportingTo_; });
    }

private:
    struct Report {
        const Discovery* to;
        ComPtr<SimulatedCard> card;
        bool arrived;
    };

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return ending_ || !reports_.empty(); });
            if (ending_)
                return;
            reportFirst(lock);
            lock.lock();
            reportingTo_ = nullptr;
            changed_.notify_all();
        }
    }

    /// Returns with the lock released.
    void reportFirst(std::unique_lock<std::mutex>& lock)
    {
        const Report report = std::move(reports_.front());
        reports_.pop_front();
        // A copy, which keeps the callback alive if its entry is removed during the call.
        const auto callback = listeners_.at(report.to);
        reportingTo_ = report.to;
        lock.unlock();
        if (report.arrived)
            callback->DeckLinkDeviceArrived(report.card.get());
        else
            callback->DeckLinkDeviceRemoved(report.card.get());
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ComPtr<SimulatedCard>> cards_;
    std::map<const Discovery*, ComPtr<IDeckLinkDeviceNotificationCallback>> listeners_;
    std::deque<Report> reports_;
    const Discovery* reportingTo_ = nullptr;
    bool ending_ = false;
    // Declared last, so that the members run() uses are initialised before the thread starts.
    std::thread thread_{[this] { run(); }};
};

class SimulatedDriver::Discovery final : public ComObject<IDeckLinkDiscovery> {
public:
    explicit Discovery(std::shared_ptr<Bus> bus) : bus_(std::move(bus)) {}
    ~Discovery() override { bus_->stopListening(this); }

    HRESULT InstallDeviceNotifications(IDeckLinkDeviceNotificationCallback* callback) override
    {
        // A second callback is refused too, until the first is uninstalled.
        return callback && bus_->listen(this, callback) ? S_OK : E_INVALIDARG;
    }

    HRESULT UninstallDeviceNotifications() override
    {
        bus_->stopListening(this);
        return S_OK;
    }

private:
    const std::shared_ptr<Bus> bus_;
};

class SimulatedDriver::DiscoveryClass final : public ComObject<IClassFactory> {
public:
    explicit DiscoveryClass(std::shared_ptr<Bus> bus) : bus_(std::move(bus)) {}

    HRESULT CreateInstance(::IUnknown* outer, REFIID id, void** object) override
    {
        return outer ? CLASS_E_NOAGGREGATION : makeComObject<Discovery>(bus_)->QueryInterface(id, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    const std::shared_ptr<Bus> bus_;
};

SimulatedDriver::SimulatedDriver() : bus_(std::make_shared<Bus>())
{
#ifndef MORVELT_DECKLINK_SDK
    CoRegisterClassObject(kDeckLinkDiscoveryClass, makeComObject<DiscoveryClass>(bus_).get(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &registration_);
#endif
}

SimulatedDriver::~SimulatedDriver()
{
    uninstall();
}

void SimulatedDriver::uninstall()
{
    // Zeroing the cookie lets the destructor call this again after an explicit uninstall without
    // revoking twice.
    if (registration_)
        CoRevokeClassObject(std::exchange(registration_, 0));
}

void SimulatedDriver::plug(const ComPtr<SimulatedCard>& card)
{
    bus_->setPlugged(card, true);
}

void SimulatedDriver::unplug(const ComPtr<SimulatedCard>& card)
{
    bus_->setPlugged(card, false);
}

void SimulatedDriver::waitUntilReported()
{
    bus_->waitUntilReported();
}

} // namespace Tollerwyn::Platform
