#pragma once

#include "engine/source/frameworks/framework.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// Offers the MP4 and QuickTime reader for files with one of their extensions.
class Mp4ReaderFramework final : public Implements<IReaderFramework, IFrameworkProbe> {
public:
    Result probe(IUnknown* context, int32_t* score, IMediaAttributes* input, IMediaAttributes* output) override;
    IReaderHandle* createReader(IUnknown* context, IMediaSource* source) override;
};

} // namespace Tollerwyn::Video
