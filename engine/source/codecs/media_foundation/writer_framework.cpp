/*
 * Makes a writer for a container that is given as a file path: it reads the path from the
 * settings, creates the system's sink writer for it and wraps that in a SinkWriter. A foreign
 * container id, an empty path or a failing Media Foundation call ends in null.
 */
#include "engine/source/codecs/media_foundation/writer_framework.h"

#include "base/text_conversion.h"
#include "engine/source/codecs/media_foundation/writer/sink_writer.h"

namespace Tollerwyn::Video {

using Platform::ComPtr;

namespace {

ComPtr<IMFSinkWriter> createSinkWriter(std::string_view utf8Path)
{
    constexpr UINT32 kInitialAttributes = 10;
    const std::u16string units = utf8ToWide(utf8Path);
    // Wide characters on Windows are UTF-16 units too, so copying unit by unit keeps surrogate
    // pairs intact.
    const std::wstring path(units.begin(), units.end());
    ComPtr<IMFAttributes> attributes;
    ComPtr<IMFSinkWriter> sink;
    // The attribute has to be set before the sink writer is created, as it is read then.
    if (FAILED(MFCreateAttributes(attributes.put(), kInitialAttributes)) ||
        FAILED(attributes->SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, TRUE)) ||
        FAILED(MFCreateSinkWriterFromURL(path.c_str(), nullptr, attributes.get(), sink.put())))
        return nullptr;
    return sink;
}

} // namespace

IMediaWriter* MediaFoundationWriterFramework::createWriter(IUnknown*, const ExportSettings& settings)
{
    if (settings.container.id != IExportContainer::iid)
        return nullptr;
    Text8 path;
    const auto container = query<IExportContainer>(settings.container.object);
    if (container)
        container->getPath(&path);
    auto sink = path.text && path.length > 0 ? createSinkWriter({path.text, path.length}) : nullptr;
    return sink ? makeObject<SinkWriter>(settings, std::move(sink)).take() : nullptr;
}

} // namespace Tollerwyn::Video
