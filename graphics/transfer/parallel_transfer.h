#pragma once

#include "graphics/transfer/mem_plane_transfer.h"
#include "graphics/transfer/parallel_executor.h"

namespace Tollerwyn::Video {

using Graphics::YCbCr::MemPlaneTransfer;
using Graphics::YCbCr::ResultCode;
using Graphics::YCbCr::TransferFunction;

/// Transfers that cut large pictures into horizontal bands for an executor.
class ParallelTransfer {
public:
    /// Empty if there is no transfer between the two layouts. Without an executor it takes the default one, and
    /// without that the transfer runs in one piece on the calling thread.
    static TransferFunction select(const MemPlaneTransfer::Params& params, IPtr<IParallelExecutor> executor = nullptr);

    /// Null clears it. Transfers that have been selected keep the executor they have.
    static void setDefaultExecutor(IPtr<IParallelExecutor> executor);

    /// Ok, or the result of a band that failed; BadParameters if there is no transfer.
    static ResultCode runInBands(const MemPlaneTransfer::Params& params, IParallelExecutor& executor,
                                 const Graphics::MemPlaneList& source, const Graphics::MemPlaneList& destination);
};

} // namespace Tollerwyn::Video
