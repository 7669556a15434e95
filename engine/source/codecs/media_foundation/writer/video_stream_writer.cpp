/*
 * Joins an encoder to one stream of the sink writer: each writeNext pulls one encoded sample and
 * hands it on, until there is none. The time by which the session picks this writer is that of the
 * encoder's next input, not of the sample last written.
 */
#include "engine/source/codecs/media_foundation/writer/video_stream_writer.h"

#include "engine/source/codecs/media_foundation/writer/encoder_stream.h"

namespace Tollerwyn::Video {

namespace {

class VideoStreamWriter final : public IStreamWriter {
public:
    VideoStreamWriter(SinkStream sink, std::unique_ptr<EncoderTransform> encoder, const VideoStreamRecord& record)
        : sink_(std::move(sink)), stream_(std::move(encoder), record.info, *record.input)
    {}

    int64_t currentTime() const override { return stream_.nextInputTime(); }

    WriteResult writeNext() override
    {
        if (const auto sample = stream_.nextSample()) {
            const HRESULT result = sink_.write(*sample);
            // A sample that the sink has no use for, such as one without a picture, is left out.
            return result == E_INVALIDARG ? WriteResult::Ok : hresultToResult(result);
        }
        // No sample means either the end or a failure. The stream is ended in both cases, and
        // isComplete tells them apart.
        sink_.end();
        return stream_.isComplete() ? WriteResult::Finished : WriteResult::Failed;
    }

private:
    const SinkStream sink_;
    MediaFoundationEncoderStream stream_;
};

} // namespace

std::unique_ptr<IStreamWriter> createEncoderStream(SinkStream sink, const VideoStreamRecord& record)
{
    // Checking the input first also keeps the constructor from dereferencing a null one.
    auto encoder = record.input ? EncoderTransform::create(record.format, record.hardwareWanted) : nullptr;
    return encoder ? std::make_unique<VideoStreamWriter>(std::move(sink), std::move(encoder), record) : nullptr;
}

} // namespace Tollerwyn::Video
