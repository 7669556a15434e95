/*
 * Opens a synchronous decoder transform for a stream and makes it ready for input. The order
 * matters: activate, offer Direct3D 11 to an H.264 decoder unless hardware is disabled, set the
 * input type, pick the output type, then tune. A refused type gives an empty result, whereas a
 * missing device or a refused tuning value does not. The result carries the device manager along
 * with the transform.
 */
#include "engine/source/codecs/media_foundation/video_transform_setup.h"

#include "core/source/common/value_objects.h"
#include "engine/source/codecs/media_foundation/transforms.h"
#include "platform/direct3d.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

constexpr UINT32 kDefaultThreadCount = 0xFFFFFFFF;
constexpr UINT32 kLeastOutputSamples = 24;

/// Null on a machine without a device that can decode.
ComPtr<ID3D11Device> createD3D11Device()
{
    // Highest first, because the device gets the first level in this list that the hardware
    // supports.
    constexpr D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                             D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,
                                             D3D_FEATURE_LEVEL_9_1};
    constexpr UINT kFlags = D3D11_CREATE_DEVICE_VIDEO_SUPPORT | D3D11_CREATE_DEVICE_BGRA_SUPPORT |
                            D3D11_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS;
    ComPtr<ID3D11Device> device;
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, kFlags, kLevels, std::size(kLevels),
                                 D3D11_SDK_VERSION, device.put(), nullptr, nullptr)))
        return nullptr;
    // The transform uses the device on threads of its own.
    const auto multithread = device.as<ID3D10Multithread>();
    // Without this interface the device cannot be protected, so it is given up and decoding goes
    // on in software.
    if (!multithread)
        return nullptr;
    multithread->SetMultithreadProtected(TRUE);
    return device;
}

ComPtr<IMFDXGIDeviceManager> createDeviceManager()
{
    // `ResetDevice` accepts only the token that was handed out when this manager was created, so
    // the two must travel together.
    UINT resetToken = 0;
    ComPtr<IMFDXGIDeviceManager> manager;
    if (FAILED(MFCreateDXGIDeviceManager(&resetToken, manager.put())))
        return nullptr;
    const auto device = createD3D11Device();
    // A manager without a device would be of no use to the transform, so null is returned for that
    // too.
    return device && SUCCEEDED(manager->ResetDevice(device.get(), resetToken)) ? manager : nullptr;
}

/// A transform that gets no device, or refuses it, decodes in software; that is no failure.
bool offerHardware(VideoDecoderTransform& decoder)
{
    ComPtr<IMFAttributes> attributes;
    // False ends the opening of the decoder altogether, unlike a missing device further down.
    if (FAILED(decoder.transform->GetAttributes(attributes.put())))
        return false;
    // A transform that does not declare Direct3D 11 support is left as it is, and the opening goes
    // on.
    if (!MFGetAttributeUINT32(attributes.get(), MF_SA_D3D11_AWARE, FALSE))
        return true;
    decoder.deviceManager = createDeviceManager();
    // The message carries the manager as a bare pointer in an integer; `deviceManager` holds the
    // decoder's own reference to it beside the transform.
    if (decoder.deviceManager)
        decoder.transform->ProcessMessage(MFT_MESSAGE_SET_D3D_MANAGER,
                                          reinterpret_cast<ULONG_PTR>(decoder.deviceManager.get()));
    return attributes->SetUINT32(CODECAPI_AVDecVideoAcceleration_H264, TRUE) == S_OK;
}

/// H.264 needs no user data: its parameter sets travel before each key frame.
ComPtr<IMFMediaType> createInputMediaType(const MediaFoundationVideoStreamInfo& stream)
{
    ComPtr<IMFMediaType> type;
    // The chain stops at the first call that fails. The frame size is the container's, as no
    // output type has been read yet. The pixel aspect is set to 1:1 whatever the container says,
    // since the stream record keeps the display size itself. The mixed interlace mode commits the
    // stream to neither progressive nor interlaced frames.
    if (FAILED(MFCreateMediaType(type.put())) || FAILED(type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video)) ||
        FAILED(type->SetGUID(MF_MT_SUBTYPE, stream.inputSubtype)) ||
        FAILED(MFSetAttributeSize(type.get(), MF_MT_FRAME_SIZE, static_cast<UINT32>(stream.codedSize.width),
                                  static_cast<UINT32>(stream.codedSize.height))) ||
        FAILED(MFSetAttributeRatio(type.get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1)) ||
        FAILED(MFSetAttributeRatio(type.get(), MF_MT_FRAME_RATE, stream.frameRate.numerator,
                                   stream.frameRate.denominator)) ||
        FAILED(type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_MixedInterlaceOrProgressive)))
        return nullptr;
    // MPEG-4 part 2 gets its decoder configuration through the type, so a stream without an esds
    // blob gets no type and cannot be opened.
    if (stream.isMpeg4()) {
        const auto userData = bytesOf(stream.esds.get());
        if (!stream.esds ||
            FAILED(type->SetBlob(MF_MT_USER_DATA, userData.data(), static_cast<UINT32>(userData.size()))))
            return nullptr;
    }
    return type;
}

/// Wishes only: a transform works without them.
void tune(IMFTransform& transform)
{
    ComPtr<IMFAttributes> attributes;
    if (FAILED(transform.GetAttributes(attributes.put())))
        return;
    // Each result is ignored on its own, so one refused value does not keep the others from being
    // tried.
    attributes->SetUINT32(CODECAPI_AVDecNumWorkerThreads, kDefaultThreadCount);
    attributes->SetUINT32(MF_SA_MINIMUM_OUTPUT_SAMPLE_COUNT, kLeastOutputSamples);
    attributes->SetUINT32(MF_SA_MINIMUM_OUTPUT_SAMPLE_COUNT_PROGRESSIVE, kLeastOutputSamples);
    // Asks the decoder to give out frames early instead of holding back a queue of them.
    attributes->SetUINT32(CODECAPI_AVLowLatencyMode, TRUE);
}

} // namespace

std::optional<VideoDecoderTransform> openVideoDecoderTransform(const MediaFoundationVideoStreamInfo& stream)
{
    VideoDecoderTransform decoder;
    // Synchronous, because the component calls ProcessInput and ProcessOutput directly and waits
    // for no events. The sorting puts the preferred transform at the front, which is the one
    // `activateFirstTransform` takes.
    decoder.transform =
        activateFirstTransform(MFT_CATEGORY_VIDEO_DECODER, MFT_ENUM_FLAG_SYNCMFT | MFT_ENUM_FLAG_SORTANDFILTER,
                               {MFMediaType_Video, stream.inputSubtype});
    // The device manager has to arrive before the types are set, as it can bear on the formats
    // that the transform offers. Other codecs, and streams with hardware disabled, skip the offer
    // and keep a null `deviceManager`.
    if (!decoder.transform || (stream.isH264() && !stream.hardwareDisabled && !offerHardware(decoder)))
        return std::nullopt;
    const auto inputType = createInputMediaType(stream);
    // The input type goes first, since the output types that a decoder offers depend on it.
    if (!inputType || decoder.transform->SetInputType(0, inputType.get(), 0) != S_OK ||
        !selectOutputType(*decoder.transform, stream.outputSubtype))
        return std::nullopt;
    tune(*decoder.transform);
    return decoder;
}

} // namespace Tollerwyn::Video
