#pragma once

#include "base/failure_log.h"
#include "engine/source/frameworks/sample_access.h"
#include "engine/source/frameworks/video_access_stream.h"
#include "engine/source/module/services/task.h"

#include <memory>

namespace Tollerwyn::Video {

/// A task that decodes the frames which the context's packages ask for, and hands them to the context however it ends.
/// A frame that cannot be had leaves its package empty. The context is borrowed. A decode that throws ends the task,
/// and is told to the failure log, which the stream's tasks share.
///
/// Null if there is no sample access, or its decoder lacks an input or an output.
IPtr<ITask> createDecodeTask(IVideoSampleAccess* access, ISamplePackageContext& context, bool unlockEachRead,
                             std::shared_ptr<FailureLog> failures);

} // namespace Tollerwyn::Video
