/*
 * Collects an export's streams and turns them into a writing session. Streams are added first,
 * each registered with the sink writer and kept as a record under the index it got. Inputs are
 * then attached by that index, and `createSession` finally makes one writer for each record. A
 * stream that could not be added has no record, so it does not hinder the session.
 */
#include "engine/source/codecs/media_foundation/writer/sink_writer.h"

#include "engine/source/codecs/media_foundation/writer/audio_stream_writer.h"
#include "engine/source/codecs/media_foundation/writer/media_types.h"
#include "engine/source/codecs/media_foundation/writer/writer_session.h"

namespace Tollerwyn::Video {

namespace {

/// The numerator becomes the scale of the frames' times, which is signed.
bool isUsable(const ExportRate& frameRate)
{
    // Both terms serve as divisors: the denominator in the frames per second, the numerator in the
    // frame durations.
    return frameRate.denominator != 0 && frameRate.numerator != 0 && frameRate.numerator <= INT32_MAX;
}

template <class Record, class Input>
bool setInput(std::vector<Record>& records, int32_t index, Input* input)
{
    // The index is the sink writer's and counts audio and video together, so it is not a position
    // in `records`.
    const auto record = std::ranges::find(records, index, [](const Record& each) { return each.info.index; });
    if (record == records.end())
        return false;
    record->input = input;
    return true;
}

} // namespace

WriterVideoStreamInfo SinkWriter::addVideoStream(const ExportVideoBlock& video)
{
    VideoExportFormat format;
    if (const auto source = query<IExportVideoFormat>(video.format.object))
        source->getFormat(&format);
    WriterVideoStreamInfo info{.size = {static_cast<int32_t>(format.width), static_cast<int32_t>(format.height)},
                               .frameRate = format.frameRate};
    // The stored and the input type are alike, so the sink writer stores the samples without
    // encoding them; the encoder stream has done that already.
    if (!info.size.isEmpty() && isUsable(info.frameRate))
        info.index = addStream(createH264StreamType(format).get(), createH264StreamType(format).get());
    if (info.index != kNoWriterStream)
        videoStreams_.push_back({info, format, video.encoderChoice != kSoftwareEncoder});
    return info;
}

WriterAudioStreamInfo SinkWriter::addAudioStream(const ExportAudioBlock& audio)
{
    AudioExportFormat format;
    if (const auto source = query<IExportAudioFormat>(audio.format.object))
        source->getFormat(&format);
    WriterAudioStreamInfo info{
        .channels = format.channels, .bitsPerSample = format.bitsPerSample, .sampleRate = sampleRateOf(format)};
    // Here the types differ, AAC stored and PCM taken, which makes the sink writer encode. A frame
    // of 0 bytes would leave the audio writer with an empty buffer.
    if (info.sampleRate != 0 && info.bytesPerFrame() != 0)
        info.index = addStream(createAudioOutputType(format).get(), createAudioInputType(format).get());
    if (info.index != kNoWriterStream)
        audioStreams_.push_back({info});
    return info;
}

bool SinkWriter::setVideoSource(int32_t index, IWriterVideoInput* input)
{
    return setInput(videoStreams_, index, input);
}

bool SinkWriter::setAudioSource(int32_t index, IWriterAudioInput* input)
{
    return setInput(audioStreams_, index, input);
}

IMediaWriterSession* SinkWriter::createSession()
{
    MediaFoundationWriterSession::Writers writers;
    for (const VideoStreamRecord& record : videoStreams_) {
        // `emplace_back` returns the new element, so the test sees a writer that could not be
        // made. Those made before it are released with `writers`.
        if (!writers.emplace_back(createEncoderStream(streamAt(record.info.index), record)))
            return refuseSession(ExportError::NoVideoEncoder);
    }
    for (const auto& [info, input] : audioStreams_) {
        // An audio stream needs its input by now, since its writer keeps a reference to it.
        if (!input)
            return refuseSession(ExportError::NoAudioWriter);
        writers.push_back(createAudioStreamWriter(streamAt(info.index), info, *input));
    }
    return makeObject<MediaFoundationWriterSession>(sink_, std::move(writers), range_, listener_).take();
}

int32_t SinkWriter::addStream(IMFMediaType* stored, IMFMediaType* input)
{
    DWORD index = 0;
    // The types are tested here, so callers can pass on what a builder returns. `AddStream` comes
    // first, as it yields the index that the input type is set for.
    const bool added = stored && input && SUCCEEDED(sink_->AddStream(stored, &index)) &&
                       SUCCEEDED(sink_->SetInputMediaType(index, input, nullptr));
    return added ? static_cast<int32_t>(index) : kNoWriterStream;
}

IMediaWriterSession* SinkWriter::refuseSession(ExportError error)
{
    if (listener_)
        listener_->onError(error);
    return nullptr;
}

} // namespace Tollerwyn::Video
