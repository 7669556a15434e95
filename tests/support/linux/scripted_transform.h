#pragma once

#include "platform/linux/standins/media_foundation/simple_transform.h"

#include <functional>

namespace Tollerwyn::Test {

/// A Media Foundation transform that does what a test tells it to, and records what it is told.
class ScriptedTransform final : public Platform::StandIn::SimpleTransform<> {
public:
    ScriptedTransform(REFGUID majorType, REFGUID outputSubtype);

    std::function<HRESULT(IMFSample& sample)> onInput = [](IMFSample&) { return S_OK; };
    /// Fills the caller's sample, or stores an owned one if there is none.
    std::function<HRESULT(IMFSample*& sample)> onOutput = [](IMFSample*&) { return MF_E_TRANSFORM_NEED_MORE_INPUT; };
    MFT_OUTPUT_STREAM_INFO outputInfo{.cbSize = 1 << 20};
    Platform::ComPtr<IMFAttributes> attributes;
    Platform::ComPtr<IMFMediaType> outputType; ///< The only one on offer.

    Platform::ComPtr<IMFMediaType> inputType;
    std::vector<MFT_MESSAGE_TYPE> messages;
    Platform::ComPtr<IMFDXGIDeviceManager> deviceManager;

    HRESULT GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO* info) override;
    HRESULT GetAttributes(IMFAttributes** out) override { return attributes.copyTo(out); }
    HRESULT GetInputAvailableType(DWORD, DWORD index, IMFMediaType** type) override;
    HRESULT GetOutputAvailableType(DWORD, DWORD index, IMFMediaType** type) override;
    HRESULT SetInputType(DWORD, IMFMediaType* type, DWORD) override;
    HRESULT SetOutputType(DWORD, IMFMediaType*, DWORD) override { return S_OK; }
    HRESULT GetOutputCurrentType(DWORD, IMFMediaType** type) override { return outputType.copyTo(type); }
    HRESULT ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override;
    HRESULT ProcessInput(DWORD, IMFSample* sample, DWORD) override { return onInput(*sample); }
    HRESULT ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD*) override
    {
        return onOutput(outputs->pSample);
    }
};

/// While it lives, the transform is the system's best of its category and kind (an MFT_ENUM_FLAG) for those types.
class LocalTransform {
public:
    LocalTransform(Platform::ComPtr<IMFTransform> transform, REFGUID category, UINT32 kind,
                   const MFT_REGISTER_TYPE_INFO& input, const MFT_REGISTER_TYPE_INFO& output);
    ~LocalTransform() { MFTUnregisterLocal(factory_.get()); }
    LocalTransform(const LocalTransform&) = delete;
    LocalTransform& operator=(const LocalTransform&) = delete;

private:
    Platform::ComPtr<IClassFactory> factory_;
};

/// While it lives, one scripted transform is the system's best decoder for a subtype.
class ScriptedDecoder {
public:
    ScriptedDecoder(REFGUID majorType, REFGUID inputSubtype, REFGUID outputSubtype);

    ScriptedTransform* operator->() const { return transform_.get(); }

private:
    Platform::ComPtr<ScriptedTransform> transform_;
    LocalTransform registration_;
};

} // namespace Tollerwyn::Test
