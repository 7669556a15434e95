#include "engine/source/codecs/mp4/mp4_reader_framework.h"

#include "core/source/common/media_attr.h"
#include "engine/source/codecs/mp4/mp4_reader.h"
#include "morvelt/media_source.h"

#include <algorithm>
#include <string_view>

namespace Tollerwyn::Video {

namespace {

/// The reader manager asks for the reader before it passes the handle on; from then on the handle does not change.
class Mp4ReaderHandle final : public Implements<IReaderHandle> {
public:
    explicit Mp4ReaderHandle(IMediaSource& source) : source_(source) {}

    IMediaReader* getReader() override
    {
        if (!reader_)
            guarded([&] { reader_ = Mp4Reader::open(source_); });
        return retained(reader_);
    }

private:
    IMediaSource& source_;
    IPtr<IMediaReader> reader_;
};

} // namespace

Result Mp4ReaderFramework::probe(IUnknown* /*context*/, int32_t* score, IMediaAttributes* input,
                                 IMediaAttributes* /*output*/)
{
    const char* container = MediaAttr::getVideoContainerFormat(input).value_or(nullptr);
    if (!container)
        return Result::InvalidArgument;
    if (std::ranges::none_of(kBuiltInReaderExtensions, [&](std::string_view ending) { return ending == container; }))
        return Result::False;
    *score = ProbeScore::kBuiltIn;
    return Result::Ok;
}

IReaderHandle* Mp4ReaderFramework::createReader(IUnknown* /*context*/, IMediaSource* source)
{
    return source ? makeObject<Mp4ReaderHandle>(*source).take() : nullptr;
}

} // namespace Tollerwyn::Video
