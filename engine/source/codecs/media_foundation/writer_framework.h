#pragma once

#include "engine/source/frameworks/framework.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// Writes the files that the system has a sink writer for. Making a writer already creates its file.
class MediaFoundationWriterFramework final : public Implements<IWriterFramework> {
public:
    IMediaWriter* createWriter(IUnknown* context, const ExportSettings& settings) override;
};

} // namespace Tollerwyn::Video
