/*
 * Puts a transform that a test scripts where Media Foundation finds it when it looks for a
 * decoder. ScriptedDecoder makes one transform and registers it through a class factory that gives
 * out that same object at each activation. So the handlers a test sets, and the messages and types
 * it reads back, belong to the very object the module uses.
 */
#include "tests/support/linux/scripted_transform.h"

namespace Tollerwyn::Test {

using namespace Platform;

namespace {

// Queries one existing object rather than making a new one, so its state carries over from one
// activation to the next.
class OneObjectFactory final : public ComObject<IClassFactory> {
public:
    explicit OneObjectFactory(ComPtr<::IUnknown> object) : object_(std::move(object)) {}

    HRESULT CreateInstance(::IUnknown*, REFIID id, void** object) override
    {
        return object_->QueryInterface(id, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ComPtr<::IUnknown> object_;
};

} // namespace

ScriptedTransform::ScriptedTransform(REFGUID majorType, REFGUID outputSubtype)
{
    MFCreateAttributes(attributes.put(), 0);
    MFCreateMediaType(outputType.put());
    // Only the major type and subtype are set here; a test that needs more, such as a frame size,
    // adds it to `outputType`.
    outputType->SetGUID(MF_MT_MAJOR_TYPE, majorType);
    outputType->SetGUID(MF_MT_SUBTYPE, outputSubtype);
}

HRESULT ScriptedTransform::GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO* info)
{
    *info = outputInfo;
    return S_OK;
}

HRESULT ScriptedTransform::GetInputAvailableType(DWORD, DWORD index, IMFMediaType** type)
{
    // The type on offer is empty, and any index but 0 ends the enumeration.
    return index == 0 ? MFCreateMediaType(type) : MF_E_NO_MORE_TYPES;
}

HRESULT ScriptedTransform::GetOutputAvailableType(DWORD, DWORD index, IMFMediaType** type)
{
    return index == 0 ? outputType.copyTo(type) : MF_E_NO_MORE_TYPES;
}

HRESULT ScriptedTransform::SetInputType(DWORD, IMFMediaType* type, DWORD)
{
    inputType = ComPtr(type);
    return S_OK;
}

HRESULT ScriptedTransform::ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter)
{
    messages.push_back(message);
    // Only for this message is the parameter read as a COM pointer.
    if (message == MFT_MESSAGE_SET_D3D_MANAGER)
        deviceManager = ComPtr(reinterpret_cast<::IUnknown*>(parameter)).as<IMFDXGIDeviceManager>();
    return S_OK;
}

LocalTransform::LocalTransform(ComPtr<IMFTransform> transform, REFGUID category, UINT32 kind,
                               const MFT_REGISTER_TYPE_INFO& input, const MFT_REGISTER_TYPE_INFO& output)
    : factory_(makeComObject<OneObjectFactory>(std::move(transform)))
{
    // The factory also identifies the registration: the destructor unregisters by the same
    // pointer, which is why the object keeps it.
    MFTRegisterLocal(factory_.get(), category, L"Scripted", kind, 1, &input, 1, &output);
}

// `transform_` is declared before `registration_`, which needs it already made. Any major type but
// video is registered as an audio decoder.
ScriptedDecoder::ScriptedDecoder(REFGUID majorType, REFGUID inputSubtype, REFGUID outputSubtype)
    : transform_(makeComObject<ScriptedTransform>(majorType, outputSubtype)),
      registration_(transform_,
                    majorType == MFMediaType_Video ? MFT_CATEGORY_VIDEO_DECODER : MFT_CATEGORY_AUDIO_DECODER,
                    MFT_ENUM_FLAG_SYNCMFT, {majorType, inputSubtype}, {majorType, outputSubtype})
{}

} // namespace Tollerwyn::Test
