/*
 * Keeps one device for others to fetch through a handle, which is the device's own pointer. The
 * creator gets a reset token, and ResetDevice stores a device only when given that token back.
 */
#include "platform/media_foundation.h"

using namespace Tollerwyn::Platform;

namespace {

class DeviceManager final : public ComObject<IMFDXGIDeviceManager> {
public:
    explicit DeviceManager(UINT resetToken) : resetToken_(resetToken) {}

    HRESULT OpenDeviceHandle(HANDLE* handle) override
    {
        *handle = device_.get();
        return device_ ? S_OK : E_FAIL;
    }

    HRESULT GetVideoService(HANDLE handle, REFIID id, void** service) override
    {
        // Once ResetDevice has put another device in place, a handle to the earlier one no longer
        // matches.
        return device_ && handle == device_.get() ? device_->QueryInterface(id, service) : E_HANDLE;
    }

    HRESULT ResetDevice(IUnknown* device, UINT resetToken) override
    {
        if (!device || resetToken != resetToken_)
            return E_INVALIDARG;
        device_ = ComPtr(device);
        return S_OK;
    }

private:
    const UINT resetToken_;
    ComPtr<IUnknown> device_;
};

} // namespace

HRESULT MFCreateDXGIDeviceManager(UINT* resetToken, IMFDXGIDeviceManager** manager)
{
    // Atomic, so managers created on different threads get different tokens, from 1 up.
    static std::atomic<UINT> lastToken;
    *resetToken = ++lastToken;
    return makeComObject<DeviceManager>(*resetToken).copyTo(manager);
}
