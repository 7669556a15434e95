/*
 * Gives transforms their shared answers: a stream count of one each way, and E_NOTIMPL for the
 * rest. A deriving class overrides what it does support, and must itself supply the methods of
 * IMFTransform that are not answered here, such as ProcessInput and ProcessOutput.
 */
#pragma once

#include "platform/media_foundation.h"

namespace Tollerwyn::Platform::StandIn {

/// A transform with one stream each way. It declines what Media Foundation leaves optional.
template <class... MoreInterfaces>
class SimpleTransform : public ComObject<IMFTransform, MoreInterfaces...> {
public:
    HRESULT GetStreamCount(DWORD* inputs, DWORD* outputs) override
    {
        *inputs = *outputs = 1;
        return S_OK;
    }

    HRESULT GetStreamIDs(DWORD, DWORD*, DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT GetAttributes(IMFAttributes**) override { return E_NOTIMPL; }
    HRESULT GetInputAvailableType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
    HRESULT GetInputStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT GetOutputStatus(DWORD*) override { return E_NOTIMPL; }
    HRESULT SetOutputBounds(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
};

} // namespace Tollerwyn::Platform::StandIn
