/*
 * Reads a whole file through a reader and adds up the bytes, which shows whether the samples can
 * be reached and locked. Video tracks are walked by index, audio tracks by repeated reads until
 * the status changes.
 */
#pragma once

#include "core/source/common/media_attr.h"
#include "core/source/common/memory_buffers.h"
#include "engine/source/frameworks/media_reader.h"

namespace Tollerwyn::Test {

/// Asks a reader for every sample of every track, up to `limit` reads a track, and answers the bytes that it gave.
inline uint64_t readEverything(Video::IMediaReader& reader, int64_t limit = INT64_MAX)
{
    using namespace Video;
    uint64_t bytes = 0;
    const auto info = adopt(reader.getMediaInfo());
    for (int32_t track = 0; track < MediaAttr::getVideoStreamCount(info); ++track) {
        const auto stream = adopt(reader.getVideoStream(track));
        // The track ends at the first index without a description. A sample that is described but
        // cannot be read adds nothing, and the walk goes on.
        for (int64_t index = 0; stream && index < limit && stream->getSampleInfo(index).sample; ++index) {
            if (const auto sample = stream->readSample(index).sample)
                bytes += LockedBufferView(adopt(sample->getBuffer()).get()).size;
        }
    }
    for (int32_t track = 0; track < MediaAttr::getAudioStreamCount(info); ++track) {
        const auto stream = adopt(reader.getAudioStream(track));
        StreamStatus status = StreamStatus::Ok;
        for (int64_t reads = 0; stream && reads < limit && status == StreamStatus::Ok; ++reads) {
            const auto block = adopt(stream->read(&status));
            // The block is counted before the loop looks at the status, so data that comes with
            // the last status is included.
            for (uint32_t plane = 0; block && plane < block->planeCount(); ++plane)
                bytes += adopt(block->lockPlane(plane))->size;
        }
    }
    return bytes;
}

} // namespace Tollerwyn::Test
