#pragma once

#include "graphics/transfer/parallel_transfer.h"

#include <atomic>
#include <memory>

namespace Tollerwyn::Video {

/// Converts the aperture of one image into that of another, in horizontal slices.
class FrameTransferJob final : public ParallelJob {
public:
    /// The size only decides the number of slices.
    static std::unique_ptr<FrameTransferJob> create(Size sourceSize);
    explicit FrameTransferJob(Size sourceSize);

    /// Call it before every run. The images are borrowed, and must be locked while the job runs.
    /// False if one is null or there is no transfer between their formats. The transfer, with its colour matrix,
    /// is kept for as long as the formats stay the same.
    Result prepare(IVideoImage* source, IVideoImage* destination);

    bool run(uint32_t index) override;
    int32_t count() const override { return sliceCount_; }

    /// Whether a slice has failed since prepare().
    bool hasFailed() const { return failed_; }

private:
    const int32_t sliceCount_;
    IVideoImage* source_ = nullptr;
    IVideoImage* destination_ = nullptr;
    TransferFunction transfer_;
    std::pair<PixelFormat, PixelFormat> preparedFormats_{};
    std::atomic<bool> failed_{false};
};

/// What of an image is converted: its clean aperture, without what lies outside the picture. An aperture comes from a
/// file or a host, and may reach anywhere.
Rect apertureInPicture(IVideoImage& image);

/// Locks both images and converts one into the other. False if any step or slice fails.
bool convertFrame(IVideoImage& source, IVideoImage& destination, IParallelExecutor& executor);

} // namespace Tollerwyn::Video
