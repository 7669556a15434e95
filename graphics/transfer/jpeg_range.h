#pragma once

#include "core/source/common/cpu_features.h"
#include "core/source/common/mem_plane.h"

// From the full range of 8-bit JPEG to video range. Each function converts the whole pairs of pixels that both sides
// have; `verticalDivisor` rows share a row of chroma, and the last one serves any rows that remain. They answer false,
// with nothing written, if the planes do not fit the layouts.
namespace Tollerwyn::Graphics::YCbCr {

bool convertJpegPlanesTo422Packed(const MemPlane& luma, const MemPlane& cb, const MemPlane& cr,
                                  uint32_t verticalDivisor, const MemPlane& destination, bool chromaFirst,
                                  CpuFeatures features = cpuFeatures());

bool convertJpegBiplanarTo422Packed(const MemPlane& luma, const MemPlane& cbCr, uint32_t verticalDivisor,
                                    const MemPlane& destination, bool chromaFirst,
                                    CpuFeatures features = cpuFeatures());

bool convertJpeg422Packed(const MemPlane& source, bool sourceChromaFirst, const MemPlane& destination,
                          bool destinationChromaFirst, CpuFeatures features = cpuFeatures());

/// The two sides have the same subsampling.
bool convertJpegBiplanar(const MemPlane& luma, const MemPlane& cbCr, const MemPlane& destinationLuma,
                         const MemPlane& destinationCbCr, CpuFeatures features = cpuFeatures());

} // namespace Tollerwyn::Graphics::YCbCr
