#pragma once

#include "core/source/common/cpu_features.h"
#include "core/source/common/mem_plane.h"
#include "graphics/transfer/kernels/kernel.h"
#include "graphics/transfer/result_code.h"

namespace Tollerwyn::Graphics::YCbCr {

/// A plane as a kernel reads or writes it: rows of units, each holding something of one or more pixels.
struct Lane {
    uint8_t* data = nullptr;
    uint32_t rowBytes = 0;
    int32_t unitBytes = 0; ///< 0 for no lane.
    int32_t unitPixels = 1;
    int64_t width = 0;      ///< In pixels.
    int32_t height = 0;     ///< In rows of its own.
    int32_t rowDivisor = 1; ///< Each of its rows serves this many calls of the kernel.
    int32_t firstRow = 0;
    int32_t rowStep = 1;
    bool stretches = false; ///< It does not limit the picture: its last unit and row serve what lies beyond them.
    /// It may lack the unit of a last pixel that does not fill one: what falls there is converted, and not stored.
    bool endsShort = false;

    /// Each element covers that many pixels and rows.
    static Lane of(const MemPlane& plane, int32_t xDivisor = 1, int32_t yDivisor = 1);
    /// The same for chroma that is read. Its size may have been rounded down.
    static Lane chromaOf(const MemPlane& plane, int32_t xDivisor, int32_t yDivisor);
    /// The chroma of a packed 4:2:2 plane, with 8 or 16 bits.
    static Lane chromaOfPacked(const MemPlane& plane);
    static Lane ofV210(const MemPlane& plane);
    /// Every sample of an element counts as a pixel.
    static Lane ofSamples(const MemPlane& plane, int32_t sampleBytes);

    /// The first (0) or second (1) row of each whole pair of rows.
    Lane rowOfPairs(int32_t which) const;
    /// Only row y.
    Lane onlyRow(int32_t y) const;
};

/// In the order of KernelRows.
using Lanes = std::array<Lane, 4>;
using KernelName = Kernel KernelSet::*;

/// The best build that the features allow and that takes the width.
Kernel chooseKernel(KernelName name, CpuFeatures features, int64_t width);

/// Runs kernels over planes. All clipping is done here, and the ends of rows go through blocks on the stack, so no
/// kernel has a way to reach outside a plane.
struct KernelRunner {
    CpuFeatures features;
    KernelSettings settings;

    /// Converts the part that all lanes have. BadParameters if a lane lacks the memory for it.
    ResultCode run(KernelName name, const Lanes& inputs, const Lanes& outputs) const;
};

/// For conversions from and to RGBA.
void setColorMatrix(KernelSettings& settings, const Video::ColorMatrix& matrix);

} // namespace Tollerwyn::Graphics::YCbCr
