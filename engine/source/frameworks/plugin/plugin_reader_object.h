#pragma once

#include "engine/source/frameworks/media_reader.h"
#include "morvelt/media_source.h"
#include "morvelt/reader_plugin.h"

namespace Tollerwyn::Video {

/// Has a new reader of the host open the file, and presents it as one of the module's. Null if it cannot.
IPtr<IMediaReader> openPluginReader(IPtr<IHostAVReader> reader, IPluginParameterFactory& parameters,
                                    const TextSpan& path, IMediaSource& source);

} // namespace Tollerwyn::Video
