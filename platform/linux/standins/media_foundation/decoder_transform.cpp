/*
 * Runs a libav decoder behind the IMFTransform interface, leaving format details to the derived
 * class. SetInputType opens the decoder and SetOutputType enables decoding; ProcessInput then
 * sends packets, and ProcessOutput fetches a frame and has it written to the caller's sample. A
 * fetched frame stays in frame_, marked by hasFrame_, until it is delivered or flushed, which is
 * what lets ProcessOutput be repeated after a type change or with a larger buffer.
 */
#include "platform/linux/standins/media_foundation/decoder_transform.h"

#include "platform/linux/standins/media_foundation/libav_bridge.h"

#include <algorithm>

namespace Tollerwyn::Platform::StandIn {

namespace {

// A type without user data yields size 0 and so an empty vector, which setExtraData accepts.
std::vector<uint8_t> userDataOf(IMFMediaType& type)
{
    UINT32 size = 0;
    type.GetBlobSize(MF_MT_USER_DATA, &size);
    std::vector<uint8_t> bytes(size);
    type.GetBlob(MF_MT_USER_DATA, bytes.data(), size, nullptr);
    return bytes;
}

bool setExtraData(AVCodecContext& decoder, std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return true;
    // The context takes ownership and frees this with libav's allocator, so it must come from
    // av_mallocz. The zeroed padding is there because libav's readers may run past the end.
    decoder.extradata = static_cast<uint8_t*>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!decoder.extradata)
        return false;
    std::ranges::copy(bytes, decoder.extradata);
    decoder.extradata_size = static_cast<int>(bytes.size());
    return true;
}

} // namespace

DecoderTransform::DecoderTransform(AVCodecID codec, MFT_REGISTER_TYPE_INFO input, std::vector<GUID> outputSubtypes)
    : codec_(codec), input_(input), outputSubtypes_(std::move(outputSubtypes))
{
    MFCreateAttributes(attributes_.put(), 0);
}

HRESULT DecoderTransform::GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO* info)
{
    *info = {.cbSize = decoder_ ? outputBufferSize() : 0};
    return S_OK;
}

HRESULT DecoderTransform::GetAttributes(IMFAttributes** attributes)
{
    return attributes_.copyTo(attributes);
}

HRESULT DecoderTransform::GetInputAvailableType(DWORD, DWORD index, IMFMediaType** type)
{
    return index == 0 ? makeType(input_.guidSubtype).copyTo(type) : MF_E_NO_MORE_TYPES;
}

HRESULT DecoderTransform::GetOutputAvailableType(DWORD, DWORD index, IMFMediaType** type)
{
    if (!decoder_)
        return MF_E_TRANSFORM_TYPE_NOT_SET;
    return index < outputSubtypes_.size() ? makeOutputType(outputSubtypes_[index]).copyTo(type) : MF_E_NO_MORE_TYPES;
}

HRESULT DecoderTransform::SetInputType(DWORD, IMFMediaType* type, DWORD)
{
    if (guidOf(type, MF_MT_MAJOR_TYPE) != input_.guidMajorType || guidOf(type, MF_MT_SUBTYPE) != input_.guidSubtype)
        return MF_E_INVALIDMEDIATYPE;
    // Flushing needs the old decoder, so it precedes the reset. If anything below fails, no type
    // is set and the transform refuses to decode.
    flush();
    decoder_.reset();
    outputSubtype_ = GUID_NULL;

    const AVCodec* codec = avcodec_find_decoder(codec_);
    AvPtr<AVCodecContext> decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || !frame_)
        return E_FAIL;
    // A damaged stream is no reason to write to the host's terminal.
    decoder->log_level_offset = AV_LOG_TRACE;
    // configure may shorten the user data, so it has to run before the rest becomes extradata, and
    // both before the decoder is opened.
    std::vector<uint8_t> userData = userDataOf(*type);
    if (!configure(*type, userData, *decoder) || !setExtraData(*decoder, userData) ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return MF_E_INVALIDMEDIATYPE;
    // Stored only once opened, so a non-null decoder_ means that the input type is complete.
    decoder_ = std::move(decoder);
    return S_OK;
}

HRESULT DecoderTransform::SetOutputType(DWORD, IMFMediaType* type, DWORD)
{
    if (!decoder_)
        return MF_E_TRANSFORM_TYPE_NOT_SET;
    const GUID subtype = guidOf(type, MF_MT_SUBTYPE);
    if (std::ranges::count(outputSubtypes_, subtype) == 0)
        return MF_E_INVALIDMEDIATYPE;
    outputSubtype_ = subtype;
    return S_OK;
}

HRESULT DecoderTransform::GetOutputCurrentType(DWORD, IMFMediaType** type)
{
    return outputSubtype_ == GUID_NULL ? MF_E_TRANSFORM_TYPE_NOT_SET : makeOutputType(outputSubtype_).copyTo(type);
}

HRESULT DecoderTransform::SetOutputBounds(LONGLONG lower, LONGLONG)
{
    lowerBound_ = lower;
    return S_OK;
}

HRESULT DecoderTransform::ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR)
{
    if (message == MFT_MESSAGE_COMMAND_FLUSH)
        flush();
    else if (message == MFT_MESSAGE_COMMAND_DRAIN)
        draining_ = decoder_ != nullptr;
    return message == MFT_MESSAGE_SET_D3D_MANAGER ? E_NOTIMPL : S_OK;
}

HRESULT DecoderTransform::ProcessInput(DWORD, IMFSample* sample, DWORD)
{
    if (!sample)
        return E_INVALIDARG;
    // A waiting frame must be collected first, and after a drain command no input is taken until
    // the last frame is out or a flush ends it.
    if (hasFrame_ || draining_)
        return MF_E_NOTACCEPTING;
    if (outputSubtype_ == GUID_NULL)
        return MF_E_TRANSFORM_TYPE_NOT_SET;
    const AvPtr<AVPacket> packet = makePacket(*sample);
    if (!packet)
        return E_FAIL;
    // libav can take a packet without data as the end of the stream, so an empty sample is dropped
    // here.
    if (packet->size == 0)
        return S_OK;
    const int error = avcodec_send_packet(decoder_.get(), packet.get());
    if (error == AVERROR(EAGAIN))
        return MF_E_NOTACCEPTING;
    // With several threads an error belongs to an earlier picture, so a damaged one is simply left out.
    return error < 0 && decoder_->codec_type == AVMEDIA_TYPE_AUDIO ? MF_E_INVALID_STREAM_DATA : S_OK;
}

HRESULT DecoderTransform::ProcessOutput(DWORD, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD* status)
{
    if (count != 1 || !outputs || !outputs->pSample || !status)
        return E_INVALIDARG;
    *status = 0;
    if (outputSubtype_ == GUID_NULL)
        return MF_E_TRANSFORM_TYPE_NOT_SET;
    // Does not fetch again while a frame waits, as that would overwrite it.
    hasFrame_ = hasFrame_ || receiveFrame();
    if (!hasFrame_)
        return MF_E_TRANSFORM_NEED_MORE_INPUT;
    // hasFrame_ stays set, so the frame that revealed the new format is delivered after the next
    // SetOutputType.
    if (adoptFormat(*frame_)) {
        outputSubtype_ = GUID_NULL;
        return MF_E_TRANSFORM_STREAM_CHANGE;
    }
    return deliverFrame(*outputs->pSample);
}

ComPtr<IMFMediaType> DecoderTransform::makeType(REFGUID subtype) const
{
    ComPtr<IMFMediaType> type;
    MFCreateMediaType(type.put());
    type->SetGUID(MF_MT_MAJOR_TYPE, input_.guidMajorType);
    type->SetGUID(MF_MT_SUBTYPE, subtype);
    return type;
}

ComPtr<IMFMediaType> DecoderTransform::makeOutputType(REFGUID subtype) const
{
    ComPtr<IMFMediaType> type = makeType(subtype);
    describeOutput(*type, subtype);
    return type;
}

// Returns true with a frame in frame_. Frames that end before being wanted, with a timestamp below
// lowerBound_, are decoded but skipped; frames without a timestamp pass.
bool DecoderTransform::receiveFrame()
{
    for (;;) {
        const int error = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (error == 0 && (frame_->pts == AV_NOPTS_VALUE || frame_->pts >= lowerBound_))
            return true;
        if (error == AVERROR(EAGAIN)) {
            if (!draining_)
                return false;
            // The null packet starts libav's own draining; the next round then yields the frames
            // held back and finally AVERROR_EOF.
            avcodec_send_packet(decoder_.get(), nullptr);
        } else if (error == AVERROR_EOF) {
            // A drained libav decoder takes no more packets until flushed. This also clears
            // draining_, so that input is accepted again.
            flush();
            return false;
        }
    }
}

HRESULT DecoderTransform::deliverFrame(IMFSample& sample)
{
    MediaBufferLock target(sample);
    // The frame is kept, so the caller can retry with a larger buffer.
    if (!target || target.capacity().size() < outputBufferSize())
        return MF_E_BUFFERTOOSMALL;
    const size_t length = write(*frame_, target.capacity());
    // Without a timestamp the sample's time and duration are left as they were.
    if (frame_->pts != AV_NOPTS_VALUE) {
        sample.SetSampleTime(frame_->pts);
        sample.SetSampleDuration(frame_->pkt_duration);
    }
    sample.SetUINT32(MFSampleExtension_CleanPoint, frame_->key_frame != 0);
    // The frame's data must outlive write, so it is released after it. It is given up even if
    // writing failed, and the next call moves on.
    av_frame_unref(frame_.get());
    hasFrame_ = false;
    return length > 0 && target.setLength(length) ? S_OK : E_FAIL;
}

void DecoderTransform::flush()
{
    if (decoder_)
        avcodec_flush_buffers(decoder_.get());
    av_frame_unref(frame_.get());
    hasFrame_ = false;
    draining_ = false;
}

} // namespace Tollerwyn::Platform::StandIn
