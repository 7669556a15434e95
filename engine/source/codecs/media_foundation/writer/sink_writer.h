/*
 * Gathers what an export will write around one system sink writer: the streams added, the input
 * set for each and one listener, until a session is asked for. The stream records are held by
 * value, while the audio inputs and the listener are plain pointers that own nothing, so they must
 * outlive their use here. The time range and the sink writer are fixed at construction.
 */
#pragma once

#include "engine/source/codecs/media_foundation/writer/video_stream_writer.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// A file of H.264 and AAC, written by one of the system's sink writers.
class SinkWriter final : public Implements<IMediaWriter> {
public:
    SinkWriter(const ExportSettings& settings, Platform::ComPtr<IMFSinkWriter> sink)
        : range_(settings.range), sink_(std::move(sink))
    {}

    WriterVideoStreamInfo addVideoStream(const ExportVideoBlock& video) override;
    WriterAudioStreamInfo addAudioStream(const ExportAudioBlock& audio) override;
    bool setVideoSource(int32_t index, IWriterVideoInput* input) override;
    bool setAudioSource(int32_t index, IWriterAudioInput* input) override;
    IMediaWriterSession* createSession() override;
    void setListener(IExportListener* listener) override { listener_ = listener; }

private:
    struct AudioStreamRecord {
        WriterAudioStreamInfo info;
        IWriterAudioInput* input = nullptr;
    };

    int32_t addStream(IMFMediaType* stored, IMFMediaType* input);
    // The copied ComPtr shares the one sink writer. The index must not be negative: -1 would turn
    // into 4294967295.
    SinkStream streamAt(int32_t index) const { return {sink_, static_cast<DWORD>(index)}; }
    IMediaWriterSession* refuseSession(ExportError error);

    const MediaTimeRange range_;
    const Platform::ComPtr<IMFSinkWriter> sink_;
    std::vector<VideoStreamRecord> videoStreams_;
    std::vector<AudioStreamRecord> audioStreams_;
    IExportListener* listener_ = nullptr;
};

} // namespace Tollerwyn::Video
