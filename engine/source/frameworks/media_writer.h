#pragma once

#include "engine/source/frameworks/export_settings.h"

#include <atomic>

namespace Tollerwyn::Video {

/// Told how an export is going, on the export's threads. Nobody holds a reference to it.
struct IExportListener {
    virtual void onStarted() = 0;
    virtual void onProgress(uint32_t percent) = 0;
    virtual void onFinished() = 0;
    virtual void onError(ExportError error) = 0;

protected:
    ~IExportListener() = default;
};

/// Where a writer gets its pictures. Its times start at 0.
struct IWriterVideoInput : IUnknown {
    static constexpr InterfaceId<IWriterVideoInput> iid{"9444EF57-CD9D-8745-8FDB-F210B089D115"};

    /// False ends the video.
    virtual bool read(const MediaTime* time, ITextureSample* target) = 0;
};

/// Where a writer gets its sound.
struct IWriterAudioInput : IUnknown {
    static constexpr InterfaceId<IWriterAudioInput> iid{"DCB0D86B-C1C0-5F42-A6BE-9139EAC87F7A"};

    /// Answers the frames written; 0 or less ends the sound.
    virtual int32_t read(uint32_t maxFrames, ISegmentList* buffer) = 0;
};

/// The index of a stream that could not be added.
inline constexpr int32_t kNoWriterStream = -1;

/// The pictures that a writer will ask for.
struct WriterVideoStreamInfo {
    int32_t index = kNoWriterStream;
    PixelFormat format = PixelFormat::Nv12;
    Size size;
    ExportRate frameRate;
};

/// The PCM that a writer will ask for.
struct WriterAudioStreamInfo {
    int32_t index = kNoWriterStream;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
    uint32_t sampleRate = 0;

    uint32_t bytesPerFrame() const { return bitsPerSample / 8 * channels; }
};

/// The writing of one file.
struct IMediaWriterSession : IUnknown {
    static constexpr InterfaceId<IMediaWriterSession> iid{"3775689A-FE53-3D4A-9C50-A8A606234ABB"};

    /// Runs once, until the file is complete (true), something fails or another thread sets `stop`. It reports its
    /// progress and then its outcome, after which it reads no input.
    virtual bool run(const std::atomic<bool>& stop) = 0;
};

/// A file that is being set up, on one thread.
struct IMediaWriter : IUnknown {
    static constexpr InterfaceId<IMediaWriter> iid{"3386BB43-A0BD-CC43-BC59-3CBA969153EB"};

    virtual WriterVideoStreamInfo addVideoStream(const ExportVideoBlock& video) = 0;
    virtual WriterAudioStreamInfo addAudioStream(const ExportAudioBlock& audio) = 0;
    /// The input is borrowed until the session has run. False if there is no such stream.
    virtual bool setVideoSource(int32_t index, IWriterVideoInput* input) = 0;
    virtual bool setAudioSource(int32_t index, IWriterAudioInput* input) = 0;
    /// Owned; or null, and the listener has been told why.
    virtual IMediaWriterSession* createSession() = 0;
    /// For the sessions made from now on. It may be null.
    virtual void setListener(IExportListener* listener) = 0;
};

} // namespace Tollerwyn::Video
