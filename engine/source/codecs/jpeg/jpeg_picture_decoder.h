#pragma once

#include "core/source/common/mem_plane.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Tollerwyn::Video {

/// Decodes JPEG pictures to YUY2 in video range, and keeps its working memory from one to the next.
class JpegPictureDecoder {
public:
    /// False unless the picture is sound, 4:2:2 or 4:2:0, and of the destination's size.
    bool decode(std::span<const uint8_t> jpeg, Graphics::MemPlane destination);

    /// Whether the picture's header names that size and a layout that `decode` takes. It decodes nothing.
    bool accepts(std::span<const uint8_t> jpeg, Size size);

    /// Whether `decode` takes the layout that the header of a picture, or of its first bytes, names, whatever its size;
    /// none where no header can be read from those bytes.
    static std::optional<bool> takesLayoutOf(std::span<const uint8_t> jpeg);

private:
    /// The subsampling, or -1 if the header is damaged or names another size or layout.
    int readHeader(std::span<const uint8_t> jpeg, Size size);

    struct HandleDeleter {
        void operator()(void* handle) const;
    };

    bool decodeToPlanes(std::span<const uint8_t> jpeg, Size size);

    std::unique_ptr<void, HandleDeleter> handle_;
    std::vector<uint8_t> memory_;
    std::array<Graphics::MemPlane, 3> planes_;
    uint32_t rowsPerChromaRow_ = 1;
};

} // namespace Tollerwyn::Video
