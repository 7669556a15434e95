#pragma once

#include "platform/decklink/simulated_card.h"

#include <memory>

namespace Tollerwyn::Platform {

/// While it lives, the DeckLink discovery class exists in this process and finds the cards plugged in here. In a build
/// against the vendor's SDK it does nothing, and the real driver is found.
///
/// Make and destroy it on one thread. Windows shows the class only to that thread's apartment, so make it on the thread
/// that initialises the player, before the player. Arrivals and removals are reported on a thread of the driver.
class SimulatedDriver {
public:
    SimulatedDriver();
    ~SimulatedDriver();

    /// Takes the discovery class away, as on a machine without the driver.
    void uninstall();

    void plug(const ComPtr<SimulatedCard>& card);
    void unplug(const ComPtr<SimulatedCard>& card);
    /// Returns when everybody who listens has been told of every arrival and removal so far.
    void waitUntilReported();

private:
    class Bus;
    class Discovery;
    class DiscoveryClass;

    ComApartment apartment_;
    std::shared_ptr<Bus> bus_;
    DWORD registration_ = 0;
};

} // namespace Tollerwyn::Platform
