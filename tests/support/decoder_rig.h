#pragma once

#include "core/source/common/frame_lock.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/memory_buffers.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/codecs/converters/stream_converter.h"
#include "engine/source/frameworks/media_services.h"
#include "engine/source/frameworks/video_decoder.h"
#include "engine/source/module/services/host_access.h"

#include <algorithm>

// For driving one decoder or converter by hand. All of it is inline, so that the fuzzers can use it too.

namespace Tollerwyn::Test {

inline IPtr<Video::IMediaSample> makeCompressedSample(std::span<const uint8_t> bytes, int64_t time = 0,
                                                      bool isKeyFrame = true)
{
    const auto buffer = Video::MemoryBlockAllocator().allocateSampleBuffer(bytes.size());
    std::ranges::copy(bytes, Video::LockedBufferView(buffer.get()).data);
    return Video::makeImageFrame(Video::createSampleTiming(time, time, 1, isKeyFrame).get(), buffer.get());
}

inline IPtr<Video::IMediaAttributes> makeVideoFormat(Video::CodecType type, Video::CodecId id, Video::Size size)
{
    auto format = Video::createMediaAttributes();
    Video::MediaAttr::setVideoCodecID(format, type);
    Video::MediaAttr::setVideoCodecFourCC(format, id);
    Video::MediaAttr::setImgSize(format, size);
    return format;
}

/// Runs the media services with one decoder framework while it lives.
class DecoderRig {
public:
    explicit DecoderRig(IPtr<Video::IFrameworkFactory> factory, IUnknown* hostContext = nullptr)
    {
        using namespace Video;
        startMediaServices(makeHostAccess(hostContext).get(),
                           {{std::move(factory)},
                            {lazyObject<IElementaryStreamConverterFactory, ElementaryStreamConverterFactory>()}});
    }
    ~DecoderRig()
    {
        decoder.reset();
        Video::getServiceProvider()->terminate();
    }

    /// Has the manager probe the framework and make `decoder`.
    bool open(Video::AttributeSetRef format, Video::AttributeSetRef output = Video::createMediaAttributes())
    {
        decoder = Video::findService<Video::VideoDecoderFrameworkManager>()->createDecoder(format, output, nullptr);
        return decoder != nullptr;
    }

    Video::DecoderStatus send(std::span<const uint8_t> bytes, int64_t time = 0)
    {
        return adopt(decoder->getSampleInput())->processSample(makeCompressedSample(bytes, time).take());
    }

    /// Takes the next frame from the decoder; null if it has none.
    IPtr<Video::IMediaSample> fetch()
    {
        const auto output = adopt(decoder->getFrameOutput());
        Video::DecoderStatus status{};
        auto frame = adopt(output->fetchFrame(&status));
        output->releaseFrame(frame.get());
        return frame;
    }

    IPtr<Video::IVideoDecoder> decoder;
};

/// The largest difference between the bytes of a frame's first plane and tightly packed rows. Of the frame, every
/// `step`th row from `first` is taken.
inline int largestDifference(Video::IMediaSample* frame, std::span<const uint8_t> rows, int first = 0, int step = 1)
{
    const auto image = Video::getSampleMemoryBuffer(frame);
    const Video::FrameLock lock(image);
    if (!lock || rows.empty())
        return 256;
    const size_t rowSize = rows.size() / (image->size().height / step);
    int largest = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t at = (first + i / rowSize * step) * image->rowBytes(0) + i % rowSize;
        largest = std::max(largest, std::abs(image->readPlane(0).data[at] - rows[i]));
    }
    return largest;
}

} // namespace Tollerwyn::Test
