/*
 * Pits the library's image resampler against swscale and zimg on the same job, 1920x1080 scaled
 * down to 1280x720. A registration at program start hands the harness a factory per case. The
 * factory makes a noise source and a destination frame, then answers two functions, ours and the
 * yardstick's, which work on the same two frames. Both scalers are set up before either function
 * first runs, so a run is scaling alone. A run that fails throws.
 */
#include "benchmarks/harness.h"
#include "graphics/filter/resample/image_resampler.h"

#include <zimg++.hpp>
extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>

namespace Tollerwyn::Bench {

namespace {

using namespace Graphics;
using namespace Graphics::Resample;
using Video::Size;

// The two sizes give a factor of 2/3 in both directions: 1920 * 2 / 3 = 1280 and 1080 * 2 / 3 =
// 720.
constexpr Size kFrom{1920, 1080};
constexpr Size kTo{1280, 720};

void check(bool succeeded)
{
    if (!succeeded)
        throw std::runtime_error("the scaling failed");
}

/// Noise, in planes that are aligned as the yardsticks need them.
std::shared_ptr<AVFrame> makeFrame(AVPixelFormat format, Size size)
{
    // av_frame_free takes the address of the pointer so that it can clear it; here that is the
    // deleter's own parameter.
    std::shared_ptr<AVFrame> frame(av_frame_alloc(), [](AVFrame* owned) { av_frame_free(&owned); });
    frame->format = format;
    frame->width = size.width;
    frame->height = size.height;
    check(av_frame_get_buffer(frame.get(), 64) == 0);
    // The generator is default-constructed, so it starts from the same seed and the noise repeats
    // from run to run.
    std::generate_n(frame->buf[0]->data, frame->buf[0]->size, std::minstd_rand());
    return frame;
}

MemPlaneList planesOf(const AVFrame& frame, const ResampleLayout& layout)
{
    MemPlaneList planes{.count = layout.planeCount};
    for (uint32_t i = 0; i < planes.count; ++i) {
        // The first plane has the full size and the later ones are divided: with divisors of 2 a
        // 1920x1080 frame has a second plane of 960x540.
        const Subsampling divisors = i == 0 ? Subsampling{} : layout.subsampling;
        planes[i] = {frame.data[i], static_cast<uint32_t>(frame.linesize[i]),
                     static_cast<uint32_t>(bytesPerElement(i == 0 ? layout.first.kind : layout.chroma.kind)),
                     frame.width / divisors.x, frame.height / divisors.y};
    }
    return planes;
}

using Scaler = std::function<void(const AVFrame& source, AVFrame& destination)>;

Scaler swscale(AVPixelFormat format)
{
    const std::shared_ptr<SwsContext> context(sws_getContext(kFrom.width, kFrom.height, format, kTo.width, kTo.height,
                                                             format, SWS_LANCZOS, nullptr, nullptr, nullptr),
                                              sws_freeContext);
    check(context != nullptr);
    // The lambda shares ownership of the context, which is freed when the last copy of the scaler
    // goes.
    return [context](const AVFrame& from, AVFrame& to) {
        // sws_scale answers the number of rows that it wrote, so anything but the full height is a
        // failure.
        check(sws_scale(context.get(), from.data, from.linesize, 0, from.height, to.data, to.linesize) == to.height);
    };
}

// The format is ignored: whatever the caller passes, one plane of bytes is scaled as grey.
Scaler zimg(AVPixelFormat)
{
    const auto grey = [](Size size) {
        zimgxx::zimage_format format;
        format.width = size.width;
        format.height = size.height;
        format.pixel_type = ZIMG_PIXEL_BYTE;
        return format;
    };
    zimgxx::zfilter_graph_builder_params params;
    params.resample_filter = ZIMG_RESIZE_LANCZOS;
    const auto graph =
        std::make_shared<zimgxx::FilterGraph>(zimgxx::FilterGraph::build(grey(kFrom), grey(kTo), &params));
    // The graph needs working memory of a size that it tells itself. It is allocated once and used
    // again by later runs, so two runs of one scaler must not overlap.
    const std::shared_ptr<void> scratch(av_malloc(graph->get_tmp_size()), av_free);
    return [graph, scratch](const AVFrame& from, AVFrame& to) {
        zimgxx::zimage_buffer_const source;
        zimgxx::zimage_buffer destination;
        // ZIMG_BUFFER_MAX says that the plane holds the whole image, not a ring of a few rows.
        source.plane[0] = {from.data[0], from.linesize[0], ZIMG_BUFFER_MAX};
        destination.plane[0] = {to.data[0], to.linesize[0], ZIMG_BUFFER_MAX};
        graph->process(source, destination, scratch.get());
    };
}

std::function<Contest()> contest(const ResampleLayout& layout, AVPixelFormat format, Scaler (*yardstick)(AVPixelFormat))
{
    // Captures copies, the layout included, because the factory may run after the caller's layout
    // is gone.
    return [=] {
        const auto source = makeFrame(format, kFrom);
        const auto destination = makeFrame(format, kTo);
        const auto ours = std::make_shared<ImageResampler>(ImageResampler::create(kTo, kFrom, layout).value());
        return Contest{[=] {
                           check(ours->process(planesOf(*destination, layout), planesOf(*source, layout)) ==
                                 YCbCr::ResultCode::Ok);
                       },
                       [=, theirs = yardstick(format)] { theirs(*source, *destination); }};
    };
}

const bool registered = [] {
    constexpr ResampleLayout kLuma{.first = {ElementKind::Luma8, {16}}};
    compare("scale/nv12", "swscale", atMost(0.6),
            contest(ResampleLayout::biplanar({2, 2}, 16), AV_PIX_FMT_NV12, swscale));
    compare("scale/bgra", "swscale", atMost(0.2), contest(ResampleLayout::rgba(), AV_PIX_FMT_BGRA, swscale));
    compare("scale/one-plane", "zimg", atMost(1.3), contest(kLuma, AV_PIX_FMT_GRAY8, zimg));
    return true;
}();

} // namespace

} // namespace Tollerwyn::Bench
