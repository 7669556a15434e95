#pragma once

#include "base/lock.h"
#include "sample/source/video/texture_interfaces.h"

#include <optional>
#include <vector>

namespace Tollerwyn::Video {

/// A pool of textures of one size and layout. Samples share it, and give their textures back on any thread.
class SampleQueue final : private ITextureSink {
public:
    /// Starts afresh with `count` textures for pictures of that row. Planar 8-bit pictures get packed textures.
    bool allocate(ITextureFactory& factory, uint32_t count, PixelRow row, Size size);
    bool grow(ITextureFactory& factory, uint32_t count);
    /// None until the factory has made textures, and after it has failed to.
    std::optional<TextureDesc> description() const;

    /// An idle texture, or else a new one; null if none can be made.
    IPtr<IPlaneImage> take(ITextureFactory& factory);
    /// An idle texture, or null.
    IPtr<IPlaneImage> popBack();
    /// Keeps the texture, unless somebody else still uses it or it no longer fits the description.
    void giveBack(IPtr<IPlaneImage> texture);
    /// Lets the idle textures go.
    void reset();

private:
    void accept(IPtr<IPlaneImage> texture) override;

    mutable FLock lock_;
    std::vector<IPtr<IPlaneImage>> idle_;
    TextureDesc description_;
    bool prepared_ = false;
};

} // namespace Tollerwyn::Video
