/*
 * Compares the library's pixel format conversions with those of libyuv on a 1920x1080 picture of
 * noise. A table lists the conversions with their bounds, and each is registered twice, for one
 * core and for the parallel executor. Both sides of a contest read the same source and write the
 * same destination, and a conversion that reports failure throws.
 */
#include "benchmarks/harness.h"
#include "graphics/transfer/parallel_transfer.h"
#include "tests/support/picture.h"

#include <libyuv.h>

#include <memory>
#include <stdexcept>

namespace Tollerwyn::Bench {

namespace {

using namespace Video;
using Test::Picture;
using Planes = const Graphics::MemPlaneList&;

// Both sides are even, so the halved chroma plane of NV12 comes out whole, at 960x540.
constexpr Size kSize{1920, 1080};

struct Conversion {
    const char* name;
    PixelRow from, to;
    // The most that atMost allows in the run on one core and in the run on the executor.
    double onOneCore, onExecutor;
    // Brings the differing parameter lists of libyuv to one signature; 0 means success.
    int (*withLibyuv)(Planes source, Planes destination);
};

// libyuv names RGB layouts by the bits of a little-endian word: its ARGB is our BGRA.
constexpr Conversion kConversions[] = {
    {"nv12-to-bgra", PixelRow::Nv12, PixelRow::Bgra, 1.1, 0.6,
     [](Planes s, Planes d) {
         return libyuv::NV12ToARGB(s[0].data, s[0].rowBytes, s[1].data, s[1].rowBytes, d[0].data, d[0].rowBytes,
                                   kSize.width, kSize.height);
     }},
    {"uyvy-to-bgra", PixelRow::Uyvy, PixelRow::Bgra, 1.5, 0.7,
     [](Planes s, Planes d) {
         return libyuv::UYVYToARGB(s[0].data, s[0].rowBytes, d[0].data, d[0].rowBytes, kSize.width, kSize.height);
     }},
    {"bgra-to-nv12", PixelRow::Bgra, PixelRow::Nv12, 1.5, 0.7,
     [](Planes s, Planes d) {
         return libyuv::ARGBToNV12(s[0].data, s[0].rowBytes, d[0].data, d[0].rowBytes, d[1].data, d[1].rowBytes,
                                   kSize.width, kSize.height);
     }},
};

Contest contest(const Conversion& conversion, bool onExecutor)
{
    // The pictures are shared because both functions, and any copies of them, use them after this
    // function returns.
    const auto source = std::make_shared<Picture>(Picture::noise(conversion.from, kSize));
    const auto destination = std::make_shared<Picture>(conversion.to, kSize);
    // libyuv's plain conversions use BT.601 in limited range, so ours is asked for the same on
    // both ends; another matrix would be different work.
    const MemPlaneTransfer::Params params{conversion.from, kBt601Limited, conversion.to, kBt601Limited};
    // Selected once, so neither the choice nor the creation of the executor is part of a run.
    const TransferFunction transfer =
        onExecutor ? ParallelTransfer::select(params, createParallelExecutor()) : MemPlaneTransfer::select(params);
    const auto check = [](bool succeeded) {
        if (!succeeded)
            throw std::runtime_error("the conversion failed");
    };
    return {[=] { check(transfer(source->planes(), destination->planes()) == ResultCode::Ok); },
            [=] { check(conversion.withLibyuv(source->planes(), destination->planes()) == 0); }};
}

const bool registered = [] {
    for (const Conversion& conversion : kConversions) {
        const std::string name = std::string("transfer/") + conversion.name;
        // Capturing by reference is enough since `conversion` refers to an element of the static
        // table. A copy made in the loop would be gone when the harness calls the factory later.
        compare(name + "/one-core", "libyuv", atMost(conversion.onOneCore), [&] { return contest(conversion, false); });
        compare(name + "/executor", "libyuv", atMost(conversion.onExecutor), [&] { return contest(conversion, true); });
    }
    return true;
}();

} // namespace

} // namespace Tollerwyn::Bench
