#pragma once

#include "platform/linux/standins/media_foundation/libav.h"
#include "platform/linux/standins/media_foundation/simple_transform.h"

namespace Tollerwyn::Platform::StandIn {

/// A synchronous transform with one stream each way around a libavcodec decoder: the exchange of media types, and
/// feeding, flushing and draining. The caller supplies the output samples. One thread uses it at a time.
class DecoderTransform : public SimpleTransform<> {
public:
    HRESULT GetOutputStreamInfo(DWORD stream, MFT_OUTPUT_STREAM_INFO* info) override;
    HRESULT GetAttributes(IMFAttributes** attributes) override;
    HRESULT GetInputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) override;
    HRESULT GetOutputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) override;
    HRESULT SetInputType(DWORD stream, IMFMediaType* type, DWORD flags) override;
    HRESULT SetOutputType(DWORD stream, IMFMediaType* type, DWORD flags) override;
    HRESULT GetOutputCurrentType(DWORD stream, IMFMediaType** type) override;
    HRESULT SetOutputBounds(LONGLONG lower, LONGLONG upper) override;
    HRESULT ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR parameter) override;
    HRESULT ProcessInput(DWORD stream, IMFSample* sample, DWORD flags) override;
    HRESULT ProcessOutput(DWORD flags, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD* status) override;

protected:
    DecoderTransform(AVCodecID codec, MFT_REGISTER_TYPE_INFO input, std::vector<GUID> outputSubtypes);

    REFGUID outputSubtype() const { return outputSubtype_; }

    /// Takes the first output format from the input type, and prepares the decoder. It may cut down the user data,
    /// which becomes the decoder's extra data. False refuses the type.
    virtual bool configure(IMFMediaType& input, std::vector<uint8_t>& userData, AVCodecContext& decoder) = 0;
    /// Adds the output format to a type that has its subtype.
    virtual void describeOutput(IMFMediaType& type, REFGUID subtype) const = 0;
    virtual DWORD outputBufferSize() const = 0;
    /// Makes the frame's format the output format, and answers whether that is a change.
    virtual bool adoptFormat(const AVFrame& frame) = 0;
    /// Answers how many bytes it wrote, 0 on failure. The target has at least the output buffer size.
    virtual size_t write(const AVFrame& frame, std::span<uint8_t> target) = 0;

private:
    ComPtr<IMFMediaType> makeType(REFGUID subtype) const;
    ComPtr<IMFMediaType> makeOutputType(REFGUID subtype) const;
    bool receiveFrame();
    HRESULT deliverFrame(IMFSample& sample);
    void flush();

    const AVCodecID codec_;
    const MFT_REGISTER_TYPE_INFO input_;
    const std::vector<GUID> outputSubtypes_;
    ComPtr<IMFAttributes> attributes_;
    GUID outputSubtype_{}; ///< Null until the output type is set, and again after a stream change.
    LONGLONG lowerBound_ = INT64_MIN;
    AvPtr<AVCodecContext> decoder_;
    AvPtr<AVFrame> frame_{av_frame_alloc()};
    bool hasFrame_ = false;
    bool draining_ = false;
};

} // namespace Tollerwyn::Platform::StandIn
