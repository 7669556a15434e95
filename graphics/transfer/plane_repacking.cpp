/*
 * Each conversion checks its planes, describes them as lanes, and returns what a KernelRunner with
 * the right settings answers. The three that only move RGBA bytes about share permute(), which
 * also checks the byte positions. Nothing is kept between calls, and planes that fail a check are
 * refused before a kernel runs.
 */
#include "graphics/transfer/plane_repacking.h"

#include "graphics/transfer/kernels/kernel_runner.h"

#include <algorithm>

namespace Tollerwyn::Graphics::YCbCr {

namespace {

bool haveElements(const MemPlane& source, uint32_t sourceBytes, const MemPlane& destination, uint32_t destinationBytes)
{
    return source.bytesPerElement == sourceBytes && destination.bytesPerElement == destinationBytes;
}

ResultCode permute(KernelName kernel, const MemPlane& source, const Lanes& outputs, BytePermutation permutation,
                   uint8_t alpha, CpuFeatures features)
{
    // All four entries must lie within a 4-byte pixel, even when the destination takes only three
    // of them.
    if (std::ranges::max(permutation) > 3)
        return ResultCode::BadParameters;
    KernelRunner runner{features, {.alpha = alpha}};
    std::ranges::copy(permutation, runner.settings.permutation);
    return runner.run(kernel, {Lane::of(source)}, outputs);
}

} // namespace

ResultCode copyRGBAToRGB(const MemPlane& source, const MemPlane& destination, BytePermutation permutation,
                         CpuFeatures features)
{
    if (!haveElements(source, 4, destination, 3))
        return ResultCode::BadParameters;
    return permute(&KernelSet::copyRGBAToRGB, source, {Lane::of(destination)}, permutation, 0, features);
}

ResultCode copyRGBToRGBA(const MemPlane& source, const MemPlane& destination, BytePermutation permutation,
                         uint8_t alpha, CpuFeatures features)
{
    // No position may occur twice, so that three colours and alpha fill each destination byte
    // exactly once: {2, 1, 0, 3} passes, {0, 0, 1, 2} does not.
    if (!haveElements(source, 3, destination, 4) ||
        !std::ranges::is_permutation(permutation, BytePermutation{0, 1, 2, 3}))
        return ResultCode::BadParameters;
    return permute(&KernelSet::copyRGBToRGBA, source, {Lane::of(destination)}, permutation, alpha, features);
}

ResultCode splitRGBA(const MemPlane& source, Video::ChannelOrder order, const MemPlaneList& destination,
                     CpuFeatures features)
{
    Lanes outputs;
    // The fourth plane's memory decides whether alpha is written; without it outputs[3] stays as
    // it was made.
    for (size_t i = 0; i < (destination[3].data ? 4 : 3); ++i) {
        if (!haveElements(source, 4, destination[i], 1) || destination[i].size() != source.size())
            return ResultCode::BadParameters;
        outputs[i] = Lane::of(destination[i]);
    }
    // The order becomes a permutation in which entry k is the source byte for plane k, so red at
    // offset 2 puts 2 first.
    const ChannelOffsets at = kChannelOffsets[static_cast<size_t>(order)];
    return permute(&KernelSet::splitRGBA, source, outputs, {at.r, at.g, at.b, at.a}, 0, features);
}

ResultCode convertRGBAToLuma(const MemPlane& source, Video::ChannelOrder order, const MemPlane& destination,
                             const Video::ColorMatrix& matrix, CpuFeatures features)
{
    if (!haveElements(source, 4, destination, 1))
        return ResultCode::BadParameters;
    KernelRunner runner{features, {.order = order}};
    setColorMatrix(runner.settings, matrix);
    return runner.run(&KernelSet::rgbaToLuma, {Lane::of(source)}, {Lane::of(destination)});
}

ResultCode copy422Packed16To444YCbCr16(const MemPlane& source, const MemPlane& destination)
{
    if (!haveElements(source, 4, destination, 8))
        return ResultCode::BadParameters;
    const KernelRunner runner{cpuFeatures(), {.sourceChromaFirst = true}};
    // The one source plane serves as two lanes, one for luma and one for chroma.
    return runner.run(&KernelSet::copy422Packed16To444YCbCr16, {Lane::of(source), Lane::chromaOfPacked(source)},
                      {Lane::of(destination)});
}

ResultCode copy422Packed10To422Packed(const MemPlane& source, const MemPlane& destination)
{
    if (!holdsPacked10(source) || destination.bytesPerElement != 2)
        return ResultCode::BadParameters;
    const KernelRunner runner{cpuFeatures(), {.destinationChromaFirst = true, .rightShift = 8}};
    return runner.run(&KernelSet::copy422Packed10To422Packed, {Lane::ofV210(source)}, {Lane::of(destination)});
}

ResultCode copyHighBytes(const MemPlane& source, const MemPlane& destination)
{
    if (!haveElements(source, 4, destination, 2))
        return ResultCode::BadParameters;
    const KernelRunner runner{cpuFeatures(), {.rightShift = 8}};
    // Each 4-byte element counts as two 16-bit samples, and the shift leaves the high byte of
    // each: 0xABCD becomes 0xAB.
    return runner.run(&KernelSet::copyPlane16To8, {Lane::ofSamples(source, 2)}, {Lane::ofSamples(destination, 1)});
}

bool holdsPacked10(const MemPlane& plane)
{
    // Six pixels share a block of 16 bytes, and a part block counts whole: a width of 1280 needs
    // 214 blocks, or 3424 bytes. Widening first keeps a large width from overflowing.
    return (int64_t{plane.width} + 5) / 6 * 16 <= plane.rowBytes;
}

bool holdsPacked16(const MemPlane& plane)
{
    return plane.bytesPerElement == 4;
}

} // namespace Tollerwyn::Graphics::YCbCr
