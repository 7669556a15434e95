#pragma once

#include "core/source/common/media_sample.h"
#include "engine/source/thumbnail/thumbnail_pixels.h"
#include "morvelt/media_attributes.h"

#include <optional>

// The thumbnail record: a little-endian header of 68 bytes, then one block of rows for every step-th frame, and one
// more for the last frame unless that is among them.
//
//      0  u32 "Pelk"        20  f64 frame rate        52  u32 step
//      4  u32 "VidC"        28  i64 display width     56  i32 thumbnail width
//      8  u32 version       36  i64 display height    60  i32 thumbnail height
//     12  i64 frame count   44  i64 pixel format      64  u32 bytes per row

namespace Tollerwyn::Video::Thumbnail {

/// What ties a record to its stream.
struct StreamIdentity {
    int64_t frameCount = 0;
    double frameRate = 0;
    Size displaySize;

    /// Empty if the stream's media info lacks any of it.
    static std::optional<StreamIdentity> of(IMediaAttributes* info);

    bool matches(const StreamIdentity& other) const;
};

/// Frames for each block, in every record that this module writes.
inline constexpr uint32_t kRecordStep = 12;

/// What this module writes for a stream at that thumbnail height: the display aspect with an even width, in
/// kThumbnailFormat. The size is empty where no record can have it.
ThumbnailSpec recordSpec(Size displaySize, uint32_t thumbnailHeight);

/// The header of a record. Every one that create() or read() answers is safe to compute with.
struct VidCHeader {
    static constexpr int32_t kLargestSide = 8192;

    StreamIdentity stream;
    ThumbnailShape thumbnail;
    uint32_t step = 0;
    int64_t dataOffset = 0; ///< Where read() found the first block.

    /// Empty for a stream without frames, and for thumbnails that are empty or too large.
    static std::optional<VidCHeader> create(const StreamIdentity& stream, const ThumbnailSpec& spec);
    /// From the position that the bytes are at. Empty unless it is the header of a record, and all of that record is
    /// there, and nothing after it. The version does not matter.
    static std::optional<VidCHeader> read(IByteStream& bytes);
    /// False unless all of it was written.
    bool write(IByteStream& bytes) const;

    /// The frame of each block.
    std::vector<int64_t> frames() const;

    /// Whether this module writes such a header for its stream, at its thumbnail height. A record of another step,
    /// size or format would be read as other frames or other colours.
    bool isOwnKind() const;
};

/// The block that stands for a frame: the last at or before it. Empty if there is none, or it cannot be read whole.
std::optional<ThumbnailPixels> readThumbnailRows(IByteStream& bytes, const VidCHeader& header, int64_t frameIndex);

/// Appends one block of kThumbnailFormat, from the top left of the frame. A frame that is missing, too small or of
/// another format becomes black, so that the later blocks keep their places. False unless all of it was written.
bool writeThumbnailRows(IByteStream& bytes, Size size, IMediaSample* frame);

} // namespace Tollerwyn::Video::Thumbnail
