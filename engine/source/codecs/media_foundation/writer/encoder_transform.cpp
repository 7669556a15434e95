/*
 * Finds an NV12 to H.264 encoder among the system's transforms, configures it and wraps its calls.
 * `create` lets `find` activate a candidate, identify its streams and attach a source of events,
 * and then `setMediaTypes` applies the format. After that the owner sends messages, feeds frames
 * and fetches output. `outputInfo_` decides who allocates the output samples, so it is read again
 * after a renegotiation.
 */
#include "engine/source/codecs/media_foundation/writer/encoder_transform.h"

#include "engine/source/codecs/media_foundation/writer/media_types.h"

#include <cmath>

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

// `S_FALSE` counts as a refusal, and so does a property that the encoder does not support.
bool setCodecValue(ICodecAPI& codec, REFGUID property, VARIANT value)
{
    return codec.IsSupported(&property) == S_OK && codec.SetValue(&property, &value) == S_OK;
}

bool setCodecUInt32(ICodecAPI& codec, REFGUID property, uint32_t number)
{
    VARIANT value{};
    value.vt = VT_UI4;
    value.ulVal = number;
    return setCodecValue(codec, property, value);
}

bool setCodecBool(ICodecAPI& codec, REFGUID property, bool flag)
{
    VARIANT value{};
    value.vt = VT_BOOL;
    // A VARIANT's true is -1, not 1, hence the named constants.
    value.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return setCodecValue(codec, property, value);
}

// A size of 0 asks for a group of about one second: 30000/1001 is 29.97 and gives 30.
uint32_t gopSizeOf(const VideoExportFormat& format)
{
    const double framesPerSecond = static_cast<double>(format.frameRate.numerator) / format.frameRate.denominator;
    return format.gopSize != 0 ? format.gopSize : static_cast<uint32_t>(std::llround(framesPerSecond));
}

bool setEncoderCodecValues(ICodecAPI& codec, const VideoExportFormat& format)
{
    // Baseline H.264 has no CABAC, so the property is left alone for that profile; a refusal would
    // fail the whole setup.
    const bool mayUseCabac = h264ProfileOf(format) != eAVEncH264VProfile_Base;
    const bool wantsCabac = format.entropy == VideoExportFormat::Entropy::Cabac;
    return setCodecUInt32(codec, CODECAPI_AVEncMPVGOPSize, gopSizeOf(format)) &&
           setCodecUInt32(codec, CODECAPI_AVEncCommonRateControlMode, eAVEncCommonRateControlMode_UnconstrainedVBR) &&
           setCodecUInt32(codec, CODECAPI_AVEncCommonMeanBitRate, format.bitsPerSecond) &&
           (!mayUseCabac || setCodecBool(codec, CODECAPI_AVEncH264CABACEnable, wantsCabac)) &&
           setCodecBool(codec, CODECAPI_AVLowLatencyMode, false);
}

} // namespace

std::unique_ptr<EncoderTransform> EncoderTransform::create(const VideoExportFormat& format, bool hardwareWanted)
{
    std::unique_ptr<EncoderTransform> encoder = hardwareWanted ? find(true) : nullptr;
    if (!encoder)
        encoder = find(false);
    return encoder && encoder->setMediaTypes(format) ? std::move(encoder) : nullptr;
}

EncoderTransform::~EncoderTransform()
{
    // An asynchronous transform keeps itself alive until it is shut down.
    if (const auto shutdown = transform_.as<IMFShutdown>())
        shutdown->Shutdown();
}

TransformOutput EncoderTransform::processOutput()
{
    ComPtr<IMFSample> target;
    // A transform that can provide samples gets none from here. For the others, size and alignment
    // come from `outputInfo_`.
    if (!(outputInfo_.dwFlags & (MFT_OUTPUT_STREAM_PROVIDES_SAMPLES | MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES))) {
        target = outputSamples_.createSample(outputInfo_.cbSize, outputInfo_.cbAlignment, MemorySlot::Buffers, true);
        if (!target)
            return {E_OUTOFMEMORY};
    }
    return Video::processOutput(*transform_, std::move(target));
}

// After a stream change the output type has to be set anew before the transform goes on. The
// buffer size may change with it, so `outputInfo_` is read last.
bool EncoderTransform::renegotiateOutput()
{
    ComPtr<IMFMediaType> current;
    return selectOutputType(*transform_, MFVideoFormat_H264) &&
           SUCCEEDED(transform_->GetOutputCurrentType(0, current.put())) && readOutputInfo();
}

std::unique_ptr<EncoderTransform> EncoderTransform::find(bool hardware)
{
    const MFT_REGISTER_TYPE_INFO input{MFMediaType_Video, MFVideoFormat_NV12};
    const MFT_REGISTER_TYPE_INFO output{MFMediaType_Video, MFVideoFormat_H264};
    const UINT32 kind = hardware ? MFT_ENUM_FLAG_HARDWARE : MFT_ENUM_FLAG_SYNCMFT;
    // A candidate that cannot be activated or unlocked, or that has no streams, is passed over for
    // the next. A failure after that ends the search.
    for (const auto& activate : Platform::listTransforms(MFT_CATEGORY_VIDEO_ENCODER, kind, &input, &output)) {
        ComPtr<IMFTransform> transform;
        if (FAILED(activate->ActivateObject(IID_PPV_ARGS(transform.put()))) || !transform)
            continue;
        auto encoder = std::make_unique<EncoderTransform>(transform);
        if ((hardware && !encoder->unlockAsync()) || !encoder->hasStreams())
            continue;
        if (!encoder->readStreamIds())
            return nullptr;
        // The synchronous source needs the input id, so the ids are read before it is made.
        encoder->events_ =
            hardware ? createAsyncTransformEvents(transform) : createSyncTransformEvents(transform, encoder->inputId_);
        return encoder->events_ ? std::move(encoder) : nullptr;
    }
    return nullptr;
}

// An asynchronous transform stays locked, and refuses to process data, until its client sets the
// unlock attribute. One that lacks `MF_TRANSFORM_ASYNC` is turned down.
bool EncoderTransform::unlockAsync()
{
    ComPtr<IMFAttributes> attributes;
    UINT32 isAsync = FALSE;
    return SUCCEEDED(transform_->GetAttributes(attributes.put())) && attributes &&
           SUCCEEDED(attributes->GetUINT32(MF_TRANSFORM_ASYNC, &isAsync)) &&
           SUCCEEDED(attributes->SetUINT32(MF_TRANSFORM_ASYNC_UNLOCK, TRUE));
}

bool EncoderTransform::hasStreams()
{
    return SUCCEEDED(transform_->GetStreamCount(&inputCount_, &outputCount_)) && inputCount_ > 0 && outputCount_ > 0;
}

// Needs the counts from `hasStreams`: with a count of 0, `front` would have no element to return.
// On `E_NOTIMPL` both ids keep their initial 0.
bool EncoderTransform::readStreamIds()
{
    std::vector<DWORD> inputs(inputCount_);
    std::vector<DWORD> outputs(outputCount_);
    const HRESULT result = transform_->GetStreamIDs(inputCount_, inputs.data(), outputCount_, outputs.data());
    if (SUCCEEDED(result)) {
        inputId_ = inputs.front();
        outputId_ = outputs.front();
    }
    // A transform without ids of its own counts its streams from 0.
    return SUCCEEDED(result) || result == E_NOTIMPL;
}

// Any refusal gives false, and so does a transform without `ICodecAPI`. The output info comes
// last, because the buffer size can depend on the types.
bool EncoderTransform::setMediaTypes(const VideoExportFormat& format)
{
    outputSamples_.addBufferPool();
    const auto codec = transform_.as<ICodecAPI>();
    const auto output = createH264OutputType(format);
    const auto input = createNv12InputType(format);
    // An encoder takes its values first, and its output type before its input type.
    return codec && output && input && setEncoderCodecValues(*codec, format) &&
           SUCCEEDED(transform_->SetOutputType(outputId_, output.get(), 0)) &&
           SUCCEEDED(transform_->SetInputType(inputId_, input.get(), 0)) && readOutputInfo();
}

} // namespace Tollerwyn::Video
