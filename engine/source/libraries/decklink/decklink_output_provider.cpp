/*
 * Follows the DeckLink cards of the machine and keeps one output for each usable card registered
 * with the output manager. The first successful update installs the notifier with the driver's
 * discovery object; from then on arrivals and removals come in through the listener methods, which
 * create, register and drop the outputs.
 */
#include "engine/source/libraries/decklink/decklink_output_provider.h"

#include "base/text_conversion.h"
#include "engine/source/libraries/decklink/decklink_video_output.h"
#include "engine/source/libraries/decklink/device_notifier.h"
#include "engine/source/output/video_frame_renderer.h"

#include <algorithm>
#include <thread>

namespace Tollerwyn::Video {

namespace {

class DeckLinkOutputProvider final : public Implements<IOutputProvider>, private IDeckLinkDeviceListener {
public:
    DeckLinkOutputProvider() { notifier_->addListener(this); }

    ~DeckLinkOutputProvider() override
    {
        // No arrival or removal may reach this object while it is torn down, so the listener goes
        // first. The discovery and the outputs hold COM objects, which must be released before
        // CoUninitialize.
        notifier_->removeListener(this);
        if (discovery_)
            discovery_->UninstallDeviceNotifications();
        discovery_.reset();
        outputs_.clear();
        // On another thread it would take away an initialisation that is somebody else's.
        if (SUCCEEDED(comResult_) && std::this_thread::get_id() == comThread_)
            CoUninitialize();
    }

    void update(IOutputManager& manager) override
    {
        const FGuard guard(updateLock_);
        if (discovery_)
            return;
        // Set before the notifications are installed, since a card may be announced at once and
        // onDeviceArrived needs the manager. After a failure discovery_ stays null, and the next
        // update tries again.
        owner_ = &manager;
        ComPtr<IDeckLinkDiscovery> discovery;
        if (FAILED(CoCreateInstance(Platform::kDeckLinkDiscoveryClass, nullptr, CLSCTX_ALL,
                                    Platform::iidOf<IDeckLinkDiscovery>(), discovery.putVoid())) ||
            !discovery)
            printToStream(stderr, "A DeckLink discovery instance could not be created.\n");
        else if (SUCCEEDED(discovery->InstallDeviceNotifications(notifier_.get())))
            discovery_ = std::move(discovery);
    }

private:
    void onDeviceArrived(IDeckLink& device) override
    {
        const auto worker = makeObject<DeckLinkOutputWorker>();
        // The output offers only the modes that its worker can render.
        worker->setRenderer(
            VideoFrameRenderer::create(owner_->getHostGraphics(), owner_->getFont(), owner_->getPlaybackModel()));
        const IPtr<DeckLinkVideoOutput> output = DeckLinkVideoOutput::create(device, *worker);
        // Null for a device without an output interface, or when the handler thread cannot be
        // made; such a card is passed over, and its later removal finds nothing.
        if (!output)
            return;
        outputs_.push_back(output);
        owner_->addOutput(output.get());
    }

    void onDeviceRemoved(IDeckLink& device) override
    {
        const auto output = std::ranges::find(outputs_, &device, [](const auto& each) { return each->device(); });
        if (output == outputs_.end())
            return;
        owner_->removeOutput(output->get());
        outputs_.erase(output);
    }

    // S_FALSE, for a thread already initialised, is a success too and needs its own
    // CoUninitialize; a failure must not be balanced by one.
    const HRESULT comResult_ = CoInitialize(nullptr);
    const std::thread::id comThread_ = std::this_thread::get_id();
    const ComPtr<DeckLinkDeviceNotifier> notifier_ = makeComObject<DeckLinkDeviceNotifier>();

    FLock updateLock_;
    ComPtr<IDeckLinkDiscovery> discovery_; ///< Null until the driver is reporting to us.
    IOutputManager* owner_ = nullptr;
    std::vector<IPtr<DeckLinkVideoOutput>> outputs_; ///< Under the notifier's lock.
};

} // namespace

IPtr<IOutputProvider> createDeckLinkOutputProvider()
{
    return makeObject<DeckLinkOutputProvider>();
}

} // namespace Tollerwyn::Video
