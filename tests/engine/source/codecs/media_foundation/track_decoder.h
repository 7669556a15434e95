/*
 * Drives one decoder over the first video track of a clip and gathers what it puts out. A caller
 * runs open() first, then startRun(), then decode() over one or more ranges of samples, and
 * drain() at the end for the frames still held back. The output of both goes through collect()
 * into `frames`, where it stays until the caller takes it. Members are built in the order they are
 * declared, which the initialisers rely on.
 */
#pragma once

#include "core/source/common/frame_lock.h"
#include "core/source/common/media_attr.h"
#include "core/source/common/mem_plane.h"
#include "core/source/common/sample_timing.h"
#include "engine/source/codecs/converters/stream_converter.h"
#include "engine/source/codecs/media_foundation/framework_factory.h"
#include "engine/source/codecs/mp4/mp4_reader.h"
#include "engine/source/frameworks/framework.h"
#include "engine/source/frameworks/video_decoder.h"
#include "tests/support/clips.h"
#include "tests/support/files.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/media_file.h"
#include "tests/support/shell.h"

namespace Tollerwyn::Video {

using Test::pixelsOf;
using Test::ReferenceFrames;

/// A clip's video track, and a Media Foundation decoder for it.
struct TrackDecoder {
    explicit TrackDecoder(const std::filesystem::path& clip) : file(clip) {}

    bool open()
    {
        void* answer = nullptr;
        factory->createFramework(IVideoDecoderFramework::iid, &answer);
        const auto framework = adopt(static_cast<IVideoDecoderFramework*>(answer));
        ElementaryStreamConverterFactory context;
        decoder = adopt(framework->createDecoder(&context, format.get(), outputFormat.get()));
        // Without a decoder both ends stay null, so open() answers false.
        input = decoder ? adopt(decoder->getSampleInput()) : nullptr;
        output = decoder ? adopt(decoder->getFrameOutput()) : nullptr;
        return input && output;
    }

    void startRun()
    {
        decoder->control(DecoderControl::StartRun);
        decoder->control(DecoderControl::DeliverFrames);
    }

    SampleTimes timesOfSample(int64_t index) const { return timesOf(track->getSampleInfo(index).sample.get()); }
    DecoderStatus send(int64_t index) { return input->processSample(track->readSample(index).sample.take()); }

    /// Moves the waiting frames into `frames`, and answers the status that ended it.
    DecoderStatus collect()
    {
        DecoderStatus status = DecoderStatus::Ok;
        // The loop ends at the first null frame, and the status stored by that last call is the
        // one returned. `frame` still holds its reference while the output is told of the release,
        // and the copy in `frames` keeps the sample alive afterwards.
        while (const auto frame = adopt(output->fetchFrame(&status))) {
            output->releaseFrame(frame.get());
            frames.push_back(frame);
        }
        return status;
    }

    /// Sends the samples from `first` up to `end`, and collects after each.
    bool decode(int64_t first, int64_t end)
    {
        for (int64_t index = first; index < end; ++index) {
            if (send(index) != DecoderStatus::Ok || collect() != DecoderStatus::NeedsInput)
                return false;
        }
        return true;
    }

    bool drain()
    {
        decoder->control(DecoderControl::Drain);
        return collect() == DecoderStatus::NeedsInput;
    }

    IPtr<IFrameworkFactory> factory = createMediaFoundationFrameworkFactory();
    Test::MediaFile file;
    // Built from `file`, and `format` from it in turn, so the three have to keep this order.
    IPtr<IVideoStreamReader> track = adopt(Mp4Reader::open(file)->getVideoStream(0));
    IPtr<IMediaAttributes> format = adopt(track->getMediaInfo());
    IPtr<IMediaAttributes> outputFormat = createMediaAttributes();
    IPtr<IVideoDecoder> decoder;
    IPtr<ISampleInput> input;
    IPtr<IFrameOutput> output;
    std::vector<IPtr<IMediaSample>> frames;
};

} // namespace Tollerwyn::Video
