/*
 * Ties a texture to the timing, display and colour facts of its picture, and returns it to its
 * queue when the last reference to the sample goes. A renderer's lock is simply one more reference
 * to the sample. Samples that wrap a frame's own memory have no queue, so their texture is just
 * released.
 */
#include "sample/source/video/texture_sample.h"

#include "core/source/common/frame_lock.h"
#include "sample/source/video/image_texture.h"
#include "sample/source/video/sample_queue.h"

namespace Tollerwyn::Video {

TextureSample::TextureSample(IPtr<IPlaneImage> texture, std::shared_ptr<SampleQueue> queue, IPtr<ISampleTiming> timing,
                             IVideoImage& picture)
    : texture_(std::move(texture)), queue_(std::move(queue)), timing_(std::move(timing)),
      display_(picture.displayInfo()), colorCodes_(picture.colorCodes())
{}

TextureSample::~TextureSample()
{
    // The texture is moved, since the queue keeps only one with a single holder, and a copy would
    // leave this member as a second. Giving back may grow the queue's list, which can throw, and
    // no exception may leave a destructor.
    if (queue_)
        guarded([&] { queue_->giveBack(std::move(texture_)); });
}

IPlaneImage* TextureSample::lockTexture()
{
    // Keeps the sample alive, and so the texture out of the queue, until unlockTexture() releases
    // it. Each lock needs its own unlock.
    addRef();
    return texture_.get();
}

bool TextureSample::getDisplaySize(Size* size)
{
    if (!texture_)
        return false;
    *size = display_.displaySize;
    return true;
}

void TextureSample::getTextureSize(Size* size)
{
    TextureDesc description;
    *size = texture_ && texture_->describe(&description) == Result::Ok ? description.size() : Size{};
}

IPtr<ITextureSample> wrapFrameAsTextureSample(IMediaSample* frame)
{
    const IPtr<IVideoImage> image = getSampleMemoryBuffer(frame);
    IPtr<ISampleTiming> timing = image ? adopt(frame->getTiming()) : nullptr;
    if (!timing)
        return nullptr;
    return makeObject<TextureSample>(ImageTexture::create(image), nullptr, std::move(timing), *image);
}

} // namespace Tollerwyn::Video
