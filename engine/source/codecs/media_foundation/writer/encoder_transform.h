#pragma once

#include "engine/source/codecs/media_foundation/sample_factory.h"
#include "engine/source/codecs/media_foundation/transforms.h"
#include "engine/source/codecs/media_foundation/writer/transform_events.h"
#include "morvelt/export.h"

namespace Tollerwyn::Video {

/// One of the system's encoders from NV12 to H.264, set up for a format. One thread uses it at a time.
class EncoderTransform {
public:
    /// The first hardware encoder if that is wanted, else the first software one. Null if there is none, or if it
    /// refuses the format.
    static std::unique_ptr<EncoderTransform> create(const VideoExportFormat& format, bool hardwareWanted);

    explicit EncoderTransform(Platform::ComPtr<IMFTransform> transform) : transform_(std::move(transform)) {}
    ~EncoderTransform();
    EncoderTransform(const EncoderTransform&) = delete;
    EncoderTransform& operator=(const EncoderTransform&) = delete;

    ITransformEvents& events() const { return *events_; }
    bool send(MFT_MESSAGE_TYPE message) { return SUCCEEDED(transform_->ProcessMessage(message, 0)); }
    bool processInput(IMFSample& frame) { return SUCCEEDED(transform_->ProcessInput(inputId_, &frame, 0)); }
    TransformOutput processOutput();
    /// After a stream change.
    bool renegotiateOutput();

private:
    static std::unique_ptr<EncoderTransform> find(bool hardware);
    bool unlockAsync();
    bool hasStreams();
    bool readStreamIds();
    bool setMediaTypes(const VideoExportFormat& format);
    bool readOutputInfo() { return SUCCEEDED(transform_->GetOutputStreamInfo(0, &outputInfo_)); }

    const Platform::ComPtr<IMFTransform> transform_;
    std::unique_ptr<ITransformEvents> events_;
    DWORD inputCount_ = 0;
    DWORD outputCount_ = 0;
    DWORD inputId_ = 0;
    DWORD outputId_ = 0;
    MFT_OUTPUT_STREAM_INFO outputInfo_{};
    MediaFoundationSampleFactory outputSamples_;
};

} // namespace Tollerwyn::Video
