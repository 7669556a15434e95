/*
 * Finds a transform, settles its output type and pulls one sample at a time out of it. The video
 * decoder sets an input type between the first two steps, and from then on passes a target sample,
 * or null, to each `processOutput`.
 */
#include "engine/source/codecs/media_foundation/transforms.h"

#include "engine/source/codecs/media_foundation/media_type_readers.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

ComPtr<IMFTransform> activateFirstTransform(REFGUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO& input)
{
    ComPtr<IMFTransform> transform;
    if (const auto list = Platform::listTransforms(category, flags, &input); !list.empty())
        list.front()->ActivateObject(IID_PPV_ARGS(transform.put()));
    return transform;
}

ComPtr<IMFMediaType> selectOutputType(IMFTransform& transform, REFGUID subtype)
{
    ComPtr<IMFMediaType> type;
    for (DWORD index = 0; SUCCEEDED(transform.GetOutputAvailableType(0, index, type.put())); ++index) {
        if (readOutputSubtype(*type) == subtype)
            return transform.SetOutputType(0, type.get(), 0) == S_OK ? type : nullptr;
    }
    return nullptr;
}

TransformOutput processOutput(IMFTransform& transform, ComPtr<IMFSample> target)
{
    MFT_OUTPUT_DATA_BUFFER buffer{.pSample = target.get()};
    DWORD status = 0;
    const HRESULT result = transform.ProcessOutput(0, 1, &buffer, &status);
    const auto events = ComPtr<IMFCollection>::adopt(buffer.pEvents);
    // A transform that supplies its own sample hands over a reference to it, so the pointer is
    // adopted without a further AddRef. An unchanged pointer is still owned by `target`.
    if (buffer.pSample != target.get())
        target = ComPtr<IMFSample>::adopt(buffer.pSample);
    return {result, SUCCEEDED(result) ? std::move(target) : nullptr};
}

} // namespace Tollerwyn::Video
