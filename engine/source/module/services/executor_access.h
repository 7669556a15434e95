#pragma once

// Kept for hosts; nothing in the module calls it.

#include "engine/source/module/services/service_provider.h"
#include "graphics/transfer/frame_transfer_job.h"

namespace Tollerwyn::Video {

/// The executor of the process; null while the service provider is not initialized.
inline IPtr<IParallelExecutor> getParallelExecutor()
{
    return query<IParallelExecutor>(getServiceProvider());
}

/// On the executor of the process. False without one.
inline bool convertFrame(IVideoImage& source, IVideoImage& destination)
{
    const IPtr<IParallelExecutor> executor = getParallelExecutor();
    return executor && convertFrame(source, destination, *executor);
}

} // namespace Tollerwyn::Video
