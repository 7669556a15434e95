#pragma once

#include "core/source/common/video_image.h"
#include "sample/source/video/texture_interfaces.h"

namespace Tollerwyn::Video {

TextureColorCode textureColorCodeFor(ColorCodes codes);

/// Writes an image of `sourceRow` into a texture of that description, converting it if the rows differ. False if the
/// texture does not hold the picture afterwards.
bool transferImageToTexture(IVideoImage& image, PixelRow sourceRow, IPlaneImage& texture,
                            const TextureDesc& description);

/// A new texture, outside any pool, that holds the frame's picture; or null.
IPtr<IPlaneImage> makeTextureForImage(ITextureFactory& factory, IMediaSample* frame, TextureDesc& description);

/// Uploads the planes of one picture into another of the same layout. Both must answer IPlaneImage.
bool copyFramePlanes(IUnknown* destination, IUnknown* source, Size size);

} // namespace Tollerwyn::Video
