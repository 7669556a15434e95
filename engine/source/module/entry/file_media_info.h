#pragma once

#include "morvelt/file_handler.h"
#include "morvelt/iptr.h"

namespace Tollerwyn::Video {

/// Opens the source through the reader manager; null if no reader takes it.
IPtr<IFileMediaInfo> createFileMediaInfo(IMediaSource* source) noexcept;

} // namespace Tollerwyn::Video
