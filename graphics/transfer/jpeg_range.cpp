/*
 * Converts full-range 8-bit YCbCr to video range by describing the planes as lanes and handing
 * them to a kernel. The functions for packed output share toPacked(), where one kernel scales the
 * range and interleaves the samples. The biplanar one keeps its layout, so it scales luma and
 * chroma as two separate planes of bytes. Each function checks the element sizes first, because a
 * lane takes its unit size from the plane while the kernel assumes a fixed one.
 */
#include "graphics/transfer/jpeg_range.h"

#include "graphics/transfer/kernels/kernel_runner.h"

namespace Tollerwyn::Graphics::YCbCr {

namespace {

// The divisor becomes the lane's rowDivisor, by which the runner divides the row number, so 0 must
// not get through.
bool isVerticalDivisor(uint32_t divisor)
{
    return divisor == 1 || divisor == 2;
}

// The kernels for planar and biplanar sources ignore sourceChromaFirst; it matters to the packed
// one alone. A packed 4:2:2 destination has two bytes for each pixel.
bool toPacked(KernelName kernel, const Lanes& inputs, bool sourceChromaFirst, const MemPlane& destination,
              bool destinationChromaFirst, CpuFeatures features)
{
    const KernelRunner runner{
        features, {.sourceChromaFirst = sourceChromaFirst, .destinationChromaFirst = destinationChromaFirst}};
    return destination.bytesPerElement == 2 && runner.run(kernel, inputs, {Lane::of(destination)}) == ResultCode::Ok;
}

bool scalePlane(const MemPlane& source, const MemPlane& destination, int16_t factor, CpuFeatures features)
{
    // Luma and chroma need different factors, so the factor travels in the settings and one kernel
    // serves both.
    const KernelRunner runner{features, {.rangeFactor = factor}};
    // Counted in bytes, not elements: a CbCr plane of 960 pairs is a row of 1920 samples, all
    // scaled alike, so their order does not matter.
    return runner.run(&KernelSet::jpegPlane, {Lane::ofSamples(source, 1)}, {Lane::ofSamples(destination, 1)}) ==
           ResultCode::Ok;
}

} // namespace

bool convertJpegPlanesTo422Packed(const MemPlane& luma, const MemPlane& cb, const MemPlane& cr,
                                  uint32_t verticalDivisor, const MemPlane& destination, bool chromaFirst,
                                  CpuFeatures features)
{
    if (luma.bytesPerElement != 1 || cb.bytesPerElement != 1 || cr.bytesPerElement != 1 ||
        !isVerticalDivisor(verticalDivisor))
        return false;
    // Cb and Cr cover two pixels each across and `verticalDivisor` rows down. As lanes that
    // stretch they do not shorten the picture if their size was rounded down.
    const Lanes inputs{Lane::of(luma), Lane::chromaOf(cb, 2, verticalDivisor), Lane::chromaOf(cr, 2, verticalDivisor)};
    return toPacked(&KernelSet::jpegPlanarTo422Packed, inputs, false, destination, chromaFirst, features);
}

bool convertJpegBiplanarTo422Packed(const MemPlane& luma, const MemPlane& cbCr, uint32_t verticalDivisor,
                                    const MemPlane& destination, bool chromaFirst, CpuFeatures features)
{
    return luma.bytesPerElement == 1 && cbCr.bytesPerElement == 2 && isVerticalDivisor(verticalDivisor) &&
           toPacked(&KernelSet::jpegBiTo422Packed, {Lane::of(luma), Lane::chromaOf(cbCr, 2, verticalDivisor)}, false,
                    destination, chromaFirst, features);
}

bool convertJpeg422Packed(const MemPlane& source, bool sourceChromaFirst, const MemPlane& destination,
                          bool destinationChromaFirst, CpuFeatures features)
{
    // One plane goes in twice, because the kernel takes luma from the first lane and chroma from
    // the second.
    return source.bytesPerElement == 2 &&
           toPacked(&KernelSet::jpeg422Packed, {Lane::of(source), Lane::chromaOfPacked(source)}, sourceChromaFirst,
                    destination, destinationChromaFirst, features);
}

bool convertJpegBiplanar(const MemPlane& luma, const MemPlane& cbCr, const MemPlane& destinationLuma,
                         const MemPlane& destinationCbCr, CpuFeatures features)
{
    return luma.bytesPerElement == 1 && cbCr.bytesPerElement == 2 && destinationLuma.bytesPerElement == 1 &&
           destinationCbCr.bytesPerElement == 2 && scalePlane(luma, destinationLuma, kLumaRangeFactor, features) &&
           scalePlane(cbCr, destinationCbCr, kChromaRangeFactor, features);
}

} // namespace Tollerwyn::Graphics::YCbCr
