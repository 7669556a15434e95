/*
 * Recycles textures of one description: grow() has the factory push new ones in through accept(),
 * take() hands them out, and giveBack() puts them back on the idle list. One lock guards the list,
 * the description and the prepared flag. Methods that hold it call others that take it again, so
 * it has to be recursive, while accept() relies on its caller to hold it.
 */
#include "sample/source/video/sample_queue.h"

#include "core/source/common/pixel_format_table.h"

namespace Tollerwyn::Video {

namespace {

PixelRow textureRowFor(PixelRow row)
{
    // Planar frames are held in packed 4:2:2 textures.
    return isSubsampledPlanar8Row(row) ? PixelRow::Yuy2 : row;
}

bool isOnlyReference(const IPtr<IPlaneImage>& texture)
{
    // With one holder the count goes from 1 to 2 and back, and release() reports 1; a second
    // holder would make that 2.
    return retained(texture)->release() == 1;
}

} // namespace

bool SampleQueue::allocate(ITextureFactory& factory, uint32_t count, PixelRow row, Size size)
{
    const FGuard guard(lock_);
    reset();
    prepared_ = factory.describeTexture(size, textureRowFor(row), description_) == Result::Ok;
    return prepared_ && grow(factory, count);
}

bool SampleQueue::grow(ITextureFactory& factory, uint32_t count)
{
    const FGuard guard(lock_);
    prepared_ = factory.createTextures(description_, count, *this) == Result::Ok;
    // A failure also drops the textures made before it, and description() is then empty, which
    // makes the owner allocate afresh.
    if (!prepared_)
        reset();
    return prepared_;
}

std::optional<TextureDesc> SampleQueue::description() const
{
    const FGuard guard(lock_);
    return prepared_ ? std::optional(description_) : std::nullopt;
}

IPtr<IPlaneImage> SampleQueue::take(ITextureFactory& factory)
{
    const FGuard guard(lock_);
    if (idle_.empty() && prepared_)
        grow(factory, 1);
    return popBack();
}

IPtr<IPlaneImage> SampleQueue::popBack()
{
    const FGuard guard(lock_);
    if (idle_.empty())
        return nullptr;
    IPtr<IPlaneImage> texture = std::move(idle_.back());
    idle_.pop_back();
    return texture;
}

void SampleQueue::giveBack(IPtr<IPlaneImage> texture)
{
    const FGuard guard(lock_);
    TextureDesc description;
    // A texture handed out before allocate() changed the description does not match, and is
    // released on return.
    if (texture && texture->describe(&description) == Result::Ok && description.matches(description_) &&
        isOnlyReference(texture))
        accept(std::move(texture));
}

void SampleQueue::reset()
{
    const FGuard guard(lock_);
    idle_.clear();
}

void SampleQueue::accept(IPtr<IPlaneImage> texture)
{
    if (texture)
        idle_.push_back(std::move(texture));
}

} // namespace Tollerwyn::Video
