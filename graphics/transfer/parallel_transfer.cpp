/*
 * Splits a transfer into horizontal bands and runs them on an executor. Selection uses the given
 * executor or else the shared default, and falls back to the plain transfer if there is neither.
 * Each call of the returned function builds a BandJob on the stack, which cuts source and
 * destination at matching rows and records failures. runJob comes back only after the bands have
 * run, so the result is read after that.
 */
#include "graphics/transfer/parallel_transfer.h"

#include "core/source/common/pixel_format_table.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace Tollerwyn::Video {

using Graphics::MemPlaneList;

namespace {

// Equals 1,228,800 bytes, and a source of exactly that size still stays in one piece. A 1280x720
// picture of four bytes a pixel has 3,686,400 and is cut into six bands of 120 rows.
constexpr int64_t kMostBytesInOnePiece = 640 * 480 * 4;

// Guards only the pointer. A selected transfer holds its own reference, so replacing the default
// does not affect it.
std::mutex defaultExecutorMutex;
IPtr<IParallelExecutor> defaultExecutor;

/// One transfer, cut into bands by the height of its source.
class BandJob final : public ParallelJob {
public:
    BandJob(const TransferFunction& transfer, const MemPlaneTransfer::Params& params, const MemPlaneList& source,
            const MemPlaneList& destination)
        : transfer_(transfer), params_(params), source_(source), destination_(destination),
          // Both are even, so that no band splits a row of chroma.
          bandHeight_(source[0].height % 128 == 0 ? 128 : 120)
    {
        int64_t bytes = 0;
        for (const Graphics::MemPlane& plane : source.planes)
            bytes += int64_t{plane.bytesPerElement} * plane.width * plane.height;
        // A wide picture of fewer rows than a band would give 0 bands, hence the minimum of 1.
        if (bytes > kMostBytesInOnePiece)
            bandCount_ = std::max(source[0].height / bandHeight_, 1);
    }

    bool run(uint32_t index) override
    {
        const auto band = static_cast<int32_t>(index);
        // The destination may be shorter than the source, and bands below its end have nothing to
        // do. Band 0 always runs, so that unusable planes are still reported.
        if (band > 0 && band * bandHeight_ >= destination_[0].height)
            return true;
        const ResultCode result =
            transfer_(cut(source_, params_.sourceRow, band), cut(destination_, params_.destinationRow, band));
        // Bands may finish at the same time, hence the atomic. Only failures are stored, so a
        // later success cannot hide one; of several failures, the last stored remains.
        if (result != ResultCode::Ok)
            result_ = result;
        return result == ResultCode::Ok;
    }

    int32_t count() const override { return bandCount_; }
    ResultCode result() const { return result_; }

private:
    /// The last band takes all rows that remain.
    MemPlaneList cut(MemPlaneList list, PixelRow row, int32_t band) const
    {
        for (uint32_t i = 0; i < list.count; ++i) {
            Graphics::MemPlane& plane = list[i];
            // For 4:2:0 a band of 120 luma rows takes 60 chroma rows.
            const int32_t rows = i == 0 ? bandHeight_ : bandHeight_ / pixelLayout(row).yDivisor;
            // Clamped so that a band past the end gets height 0 and null data. A negative height
            // gives top 0 and stays negative, so the transfer still sees it.
            const int32_t top = std::min(band * rows, std::max(plane.height, 0));
            plane.data = plane.data && top < plane.height ? plane.row(top) : nullptr;
            // 1000 rows make 8 bands of 120, and the last one takes rows 840 to 999.
            plane.height = band == bandCount_ - 1 ? plane.height - top : std::min(rows, plane.height - top);
        }
        return list;
    }

    // References suffice because the job lives no longer than the call of runInBands that owns or
    // received these objects.
    const TransferFunction& transfer_;
    const MemPlaneTransfer::Params& params_;
    const MemPlaneList& source_;
    const MemPlaneList& destination_;
    const int32_t bandHeight_;
    int32_t bandCount_ = 1;
    std::atomic<ResultCode> result_{ResultCode::Ok};
};

} // namespace

TransferFunction ParallelTransfer::select(const MemPlaneTransfer::Params& params, IPtr<IParallelExecutor> executor)
{
    if (!executor) {
        const std::lock_guard guard(defaultExecutorMutex);
        executor = defaultExecutor;
    }
    // Selected here even when bands will be used, so that an unsupported pair yields an empty
    // function at once.
    TransferFunction transfer = MemPlaneTransfer::select(params);
    if (!transfer || !executor)
        return transfer;
    return [params, executor](const MemPlaneList& source, const MemPlaneList& destination) {
        return runInBands(params, *executor, source, destination);
    };
}

void ParallelTransfer::setDefaultExecutor(IPtr<IParallelExecutor> executor)
{
    // The old one goes, and joins its threads, after the lock.
    const std::lock_guard guard(defaultExecutorMutex);
    std::swap(defaultExecutor, executor);
}

ResultCode ParallelTransfer::runInBands(const MemPlaneTransfer::Params& params, IParallelExecutor& executor,
                                        const MemPlaneList& source, const MemPlaneList& destination)
{
    const TransferFunction transfer = MemPlaneTransfer::select(params);
    // The count is tested before BandJob reads the first source plane.
    if (!transfer || source.count == 0)
        return ResultCode::BadParameters;
    BandJob job(transfer, params, source, destination);
    runJob(job, &executor);
    return job.result();
}

} // namespace Tollerwyn::Video
