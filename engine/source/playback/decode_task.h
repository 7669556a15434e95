#pragma once

#include "engine/source/frameworks/sample_access.h"
#include "engine/source/frameworks/video_access_stream.h"
#include "engine/source/module/services/task.h"

namespace Tollerwyn::Video {

/// A task that decodes the frames which the context's packages ask for, and hands them to the context however it ends.
/// A frame that cannot be had leaves its package empty. The context is borrowed.
///
/// Null if there is no sample access, or its decoder lacks an input or an output.
IPtr<ITask> createDecodeTask(IVideoSampleAccess* access, ISamplePackageContext& context, bool unlockEachRead);

} // namespace Tollerwyn::Video
