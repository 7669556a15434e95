/*
 * Makes textures one by one for a sink, and numbers devices.
 */
#include "sample/source/video/texture_interfaces.h"

#include <atomic>

namespace Tollerwyn::Video {

Result ITextureFactory::createTextures(const TextureDesc& description, uint32_t count, ITextureSink& sink)
{
    for (uint32_t i = 0; i < count; ++i) {
        IPtr<IPlaneImage> texture;
        if (const Result result = createTexture(description, texture); result != Result::Ok)
            return result;
        // Textures delivered before a failure stay with the sink, which has to drop them itself if
        // it wants all or none.
        sink.accept(std::move(texture));
    }
    return Result::Ok;
}

uint64_t newDeviceHandle()
{
    static std::atomic<uint64_t> last{0};
    // The first handle is 1, and the atomic increment gives concurrent callers different ones.
    return ++last;
}

} // namespace Tollerwyn::Video
