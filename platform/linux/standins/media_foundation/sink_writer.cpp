#include "platform/linux/standins/media_foundation/sink_track.h"
#include "platform/media_foundation_writer.h"

#include <filesystem>

using namespace Tollerwyn::Platform;
using namespace Tollerwyn::Platform::StandIn;

namespace {

HRESULT resultOf(int error)
{
    if (error >= 0)
        return S_OK;
    return error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT) ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : E_FAIL;
}

struct FileCloser {
    void operator()(AVFormatContext* file) const
    {
        avio_closep(&file->pb);
        avformat_free_context(file);
    }
};
using FilePtr = std::unique_ptr<AVFormatContext, FileCloser>;

/// Works on the caller's thread, so a sample is processed when WriteSample returns. One thread uses it at a time.
class SinkWriter final : public ComObject<IMFSinkWriter> {
public:
    explicit SinkWriter(FilePtr file) : file_(std::move(file)) {}

    HRESULT AddStream(IMFMediaType* stored, DWORD* stream) override
    {
        if (state_ != State::Adding)
            return MF_E_INVALIDREQUEST;
        auto track = SinkTrack::create(*file_, stored);
        if (!track)
            return MF_E_INVALIDMEDIATYPE;
        *stream = static_cast<DWORD>(streams_.size());
        streams_.push_back({std::move(track)});
        return S_OK;
    }

    HRESULT SetInputMediaType(DWORD stream, IMFMediaType* input, IMFAttributes*) override
    {
        if (stream >= streams_.size())
            return MF_E_INVALIDSTREAMNUMBER;
        return streams_[stream].track->setInputType(input) ? S_OK : MF_E_INVALIDMEDIATYPE;
    }

    HRESULT BeginWriting() override
    {
        if (state_ != State::Adding || streams_.empty())
            return MF_E_INVALIDREQUEST;
        const HRESULT result = resultOf(avformat_write_header(file_.get(), nullptr));
        state_ = SUCCEEDED(result) ? State::Writing : State::Closed;
        return result;
    }

    HRESULT WriteSample(DWORD stream, IMFSample* sample) override
    {
        if (const HRESULT result = checkWritable(stream); FAILED(result))
            return result;
        const AvPtr<AVPacket> packet = sample ? makePacket(*sample) : nullptr;
        if (!packet)
            return E_FAIL;
        if (packet->pts == AV_NOPTS_VALUE)
            return MF_E_NO_SAMPLE_TIMESTAMP;
        ++streams_[stream].samples;
        return resultOf(streams_[stream].track->write(*sample, *packet));
    }

    HRESULT NotifyEndOfSegment(DWORD stream) override { return checkWritable(stream); }

    HRESULT Finalize() override
    {
        if (std::exchange(state_, State::Closed) != State::Writing)
            return MF_E_INVALIDREQUEST;
        if (std::ranges::none_of(streams_, &Stream::samples))
            return MF_E_SINK_NO_SAMPLES_PROCESSED;
        for (const Stream& stream : streams_) {
            if (const int error = stream.track->flush(); error < 0)
                return resultOf(error);
        }
        const int error = av_write_trailer(file_.get());
        return resultOf(error < 0 ? error : avio_closep(&file_->pb));
    }

    HRESULT GetStatistics(DWORD stream, MF_SINK_WRITER_STATISTICS* statistics) override
    {
        if (stream >= streams_.size())
            return MF_E_INVALIDSTREAMNUMBER;
        statistics->qwNumSamplesReceived = statistics->qwNumSamplesProcessed = streams_[stream].samples;
        return S_OK;
    }

private:
    enum class State { Adding, Writing, Closed };

    struct Stream {
        std::unique_ptr<SinkTrack> track;
        uint64_t samples = 0;
    };

    HRESULT checkWritable(DWORD stream) const
    {
        if (stream >= streams_.size())
            return MF_E_INVALIDSTREAMNUMBER;
        return state_ == State::Writing ? S_OK : MF_E_INVALIDREQUEST;
    }

    const FilePtr file_;
    std::vector<Stream> streams_;
    State state_ = State::Adding;
};

const char* muxerFor(const std::filesystem::path& path)
{
    if (av_match_ext(path.c_str(), "mp4,m4v,m4a"))
        return "mp4";
    return av_match_ext(path.c_str(), "mov") ? "mov" : nullptr;
}

} // namespace

HRESULT MFCreateSinkWriterFromURL(LPCWSTR units, IMFByteStream*, IMFAttributes*, IMFSinkWriter** writer)
{
    const std::wstring_view text(units);
    const std::filesystem::path path(std::u16string(text.begin(), text.end()));
    const char* muxer = muxerFor(path);
    AVFormatContext* context = nullptr;
    if (!muxer || avformat_alloc_output_context2(&context, nullptr, muxer, nullptr) < 0)
        return MF_E_NOT_FOUND;
    FilePtr file(context);
    // The prefix keeps a name with a colon from choosing another protocol.
    if (const int error = avio_open(&file->pb, ("file:" + path.string()).c_str(), AVIO_FLAG_WRITE); error < 0)
        return resultOf(error);
    return makeComObject<SinkWriter>(std::move(file)).copyTo(writer);
}
