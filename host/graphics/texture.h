#pragma once

#include "host/graphics/bitmap.h"
#include "morvelt/implements.h"

#include <memory>

namespace Tollerwyn::Host {

/// Each texture holds a copy, so the use count tells how many are alive.
using TextureCensus = std::shared_ptr<const char>;

/// A picture that the module fills and a Canvas draws. Whatever its row, it is kept as a Bitmap: the module converts
/// to that itself, but for the two deep packed layouts, which are converted here as they are uploaded.
class Texture final : public Implements<IPlaneImage> {
public:
    /// Lets a Canvas tell our textures from other images.
    static constexpr InterfaceId<Texture> iid{"6B1D2F0E-5C47-4E0B-9A53-7D3C1E8F42A6"};

    static Result describeFor(Size size, PixelRow row, TextureDesc* description);
    static Result create(const TextureDesc* description, TextureCensus census, IPlaneImage** texture);

    Texture(const TextureDesc& description, TextureCensus census);

    Bitmap& bitmap() { return bitmap_; }

    Result map(uint8_t** data, uint64_t* size, uint32_t level, uint32_t flags) override;
    Result unmap(uint32_t, uint32_t) override { return Result::Ok; }
    Result describe(TextureDesc* description) override;
    int32_t planeCount() override { return 1; }
    Result lockPlanes(TexturePlane* planes, int32_t count, bool write) override;
    Result unlockPlanes() override { return Result::Ok; }
    Result uploadPlanes(const TexturePlane* planes, int32_t count, const Rect* area) override;
    Result setColourCode(const TextureColorCode* code) override;
    Result getColourCode(TextureColorCode* code) override;

protected:
    void* findInterface(const Uid& id) override { return id == iid ? this : Implements::findInterface(id); }

private:
    TextureDesc description_;
    TextureColorCode colourCode_;
    Bitmap bitmap_;
    TextureCensus census_;
};

} // namespace Tollerwyn::Host
