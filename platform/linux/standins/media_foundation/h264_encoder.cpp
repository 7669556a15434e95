/*
 * Turns raw pictures into H.264 packets through libavcodec, holding at most one finished packet at
 * a time. SetValue and SetOutputType only record what is wanted; SetInputType reads it all in
 * open() and creates the encoder. From then on ProcessInput sends a picture and at once asks for a
 * packet, and ProcessOutput copies that packet into the caller's sample. While a packet waits,
 * input is refused, so the caller has to alternate between the two. After the drain message,
 * ProcessOutput itself pulls the remaining packets until it answers that it needs more input.
 */
#include "platform/linux/standins/media_foundation/libav_bridge.h"
#include "platform/linux/standins/media_foundation/simple_transform.h"
#include "platform/linux/standins/media_foundation/transform_classes.h"
#include "platform/media_foundation_writer.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <climits>
#include <utility>

namespace Tollerwyn::Platform::StandIn {

namespace {

/// NV12 at a constant frame rate to an H.264 byte stream, on libx264. Each key frame carries the parameter sets.
/// The codec values and the output type come first: setting the input type opens the encoder. It encodes one stream,
/// into the caller's samples, for one thread at a time.
class H264Encoder final : public SimpleTransform<ICodecAPI> {
public:
    HRESULT IsSupported(const GUID* property) override { return valueOf(*property) ? S_OK : E_NOTIMPL; }

    // The variant's type must match the stored one exactly. A VT_BOOL becomes 0 or 1, although
    // VARIANT_TRUE itself is -1.
    HRESULT SetValue(const GUID* property, VARIANT* value) override
    {
        Value* target = valueOf(*property);
        if (!target || target->type != value->vt)
            return E_INVALIDARG;
        target->number = value->vt == VT_BOOL ? value->boolVal != VARIANT_FALSE : value->ulVal;
        return S_OK;
    }

    // The size is known only once the encoder is open, and is 0 before. For 1920x1080 it is 2 *
    // 3110400 + 65536 = 6286336 bytes.
    HRESULT GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO* info) override
    {
        // Noise at the finest quantiser takes more room than the raw picture.
        constexpr DWORD kHeaderRoom = 1 << 16;
        *info = {.cbSize = encoder_ ? 2 * frameBytes() + kHeaderRoom : 0};
        return S_OK;
    }

    HRESULT GetOutputAvailableType(DWORD stream, DWORD index, IMFMediaType** type) override
    {
        return index == 0 ? GetOutputCurrentType(stream, type) : MF_E_NO_MORE_TYPES;
    }

    HRESULT GetOutputCurrentType(DWORD, IMFMediaType** type) override
    {
        return outputType_ ? outputType_.copyTo(type) : MF_E_TRANSFORM_TYPE_NOT_SET;
    }

    HRESULT SetOutputType(DWORD, IMFMediaType* type, DWORD) override
    {
        const auto shape = videoShapeOf(type, MFVideoFormat_H264);
        // An open encoder is bound to its size and rate, so a later output type may differ only in
        // other attributes. Those are not read until the input type is set again.
        if (!shape || (encoder_ && shape != shape_))
            return MF_E_INVALIDMEDIATYPE;
        outputType_ = ComPtr(type);
        shape_ = *shape;
        return S_OK;
    }

    HRESULT SetInputType(DWORD, IMFMediaType* type, DWORD) override
    {
        if (!outputType_)
            return MF_E_TRANSFORM_TYPE_NOT_SET;
        // The input must agree with the output type in size and rate, as nothing here scales or
        // converts. The allocations made with the object are checked here too. A refused type also
        // drops an encoder that was open before.
        encoder_ = videoShapeOf(type, MFVideoFormat_NV12) == shape_ && frame_ && packet_ ? open() : nullptr;
        return encoder_ ? S_OK : MF_E_INVALIDMEDIATYPE;
    }

    HRESULT GetInputStatus(DWORD, DWORD* flags) override
    {
        *flags = acceptsInput() ? MFT_INPUT_STATUS_ACCEPT_DATA : 0;
        return encoder_ ? S_OK : MF_E_TRANSFORM_TYPE_NOT_SET;
    }

    HRESULT GetOutputStatus(DWORD* flags) override
    {
        *flags = hasPacket_ ? MFT_OUTPUT_STATUS_SAMPLE_READY : 0;
        return S_OK;
    }

    HRESULT ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) override
    {
        if (!encoder_)
            return MF_E_TRANSFORM_TYPE_NOT_SET;
        // Draining is only noted here; ProcessOutput does the work. Once set, the flag stays set,
        // and acceptsInput() refuses further pictures.
        draining_ = draining_ || message == MFT_MESSAGE_COMMAND_DRAIN;
        // Messages other than these two are accepted, and apart from the drain they have no
        // effect.
        return message == MFT_MESSAGE_COMMAND_FLUSH || message == MFT_MESSAGE_SET_D3D_MANAGER ? E_NOTIMPL : S_OK;
    }

    HRESULT ProcessInput(DWORD, IMFSample* sample, DWORD) override
    {
        // Receiving again would overwrite a packet that still waits in packet_, so it must be
        // collected first.
        if (!acceptsInput())
            return MF_E_NOTACCEPTING;
        LONGLONG time = 0;
        if (!sample || FAILED(sample->GetSampleTime(&time)))
            return MF_E_NO_SAMPLE_TIMESTAMP;
        const MediaBufferLock picture(*sample);
        // A larger buffer is accepted, and the bytes past the picture are ignored.
        if (picture.bytes().size() < frameBytes())
            return E_INVALIDARG;
        frame_->format = AV_PIX_FMT_NV12;
        frame_->width = shape_.width;
        frame_->height = shape_.height;
        // The encoder counts time in frames. At 30 frames a second, 333333 units of 100 ns come to
        // 0.99999 and round to frame 1.
        frame_->pts = av_rescale_q(time, kSampleTimeBase, encoder_->time_base);
        // The alignment of 1 means rows without padding: the chroma plane starts right after width
        // * height bytes of luma.
        av_image_fill_arrays(frame_->data, frame_->linesize, picture.bytes().data(), AV_PIX_FMT_NV12, shape_.width,
                             shape_.height, 1);
        // Lent without a copy: receiving runs the encoder, which has taken the picture in when it returns.
        frame_->buf[0] = av_buffer_create(
            picture.bytes().data(), frameBytes(), [](void*, uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
        const bool taken = avcodec_send_frame(encoder_.get(), frame_.get()) == 0 && receivePacket();
        // This also resets the frame's fields, so they are filled in anew for the next picture. It
        // comes before the lock on the sample's buffer ends.
        av_frame_unref(frame_.get());
        return taken ? S_OK : E_FAIL;
    }

    HRESULT ProcessOutput(DWORD, DWORD count, MFT_OUTPUT_DATA_BUFFER* outputs, DWORD* status) override
    {
        if (count != 1 || !outputs || !outputs->pSample || !status)
            return E_INVALIDARG;
        *status = 0;
        // The null frame tells the encoder that no more pictures come. It is sent again for each
        // further packet; the encoder then answers with an error that does not matter here, since
        // receivePacket() decides the outcome. When nothing is left, hasPacket_ stays false and
        // the caller is asked for more input, which ends the drain.
        if (draining_ && !hasPacket_) {
            avcodec_send_frame(encoder_.get(), nullptr);
            if (!receivePacket())
                return E_FAIL;
        }
        return hasPacket_ ? deliverPacket(*outputs->pSample) : MF_E_TRANSFORM_NEED_MORE_INPUT;
    }

private:
    // A codec property that the caller may set, with the variant type it takes and its present
    // value. Only open() reads the numbers, so a change made later waits for the next
    // SetInputType.
    struct Value {
        GUID property;
        VARENUM type;
        ULONG number;
    };

    // Points into this object, so that SetValue can write through it. Null for a property not in
    // the list; a new Value member must be added here to be found.
    Value* valueOf(REFGUID property)
    {
        for (Value* value : {&gopSize_, &rateControl_, &bitRate_, &cabac_, &lowLatency_}) {
            if (value->property == property)
                return value;
        }
        return nullptr;
    }

    bool acceptsInput() const { return encoder_ && !hasPacket_ && !draining_; }
    // NV12 has a byte of luma per pixel and half as much chroma: 1920 * 1080 / 2 * 3 = 3110400.
    DWORD frameBytes() const { return static_cast<DWORD>(shape_.width * shape_.height / 2 * 3); }

    // A profile that is absent or not one of the three named here becomes baseline.
    const char* profileName() const
    {
        const UINT32 profile = MFGetAttributeUINT32(outputType_.get(), MF_MT_MPEG2_PROFILE, eAVEncH264VProfile_Base);
        return profile == eAVEncH264VProfile_High ? "high" : profile == eAVEncH264VProfile_Main ? "main" : "baseline";
    }

    // Null on failure. AV_CODEC_FLAG_GLOBAL_HEADER stays off, which keeps the parameter sets in
    // the packets, where H264Track needs them.
    AvPtr<AVCodecContext> open() const
    {
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        AvPtr<AVCodecContext> encoder = makeEncoder(codec);
        // The codec property wins over the output type's rate, and 0 means that it was not set.
        // With neither there is no encoder.
        const UINT32 bitRate =
            bitRate_.number != 0 ? bitRate_.number : MFGetAttributeUINT32(outputType_.get(), MF_MT_AVG_BITRATE, 0);
        if (!encoder || bitRate == 0)
            return nullptr;
        encoder->width = shape_.width;
        encoder->height = shape_.height;
        encoder->pix_fmt = AV_PIX_FMT_NV12;
        encoder->sample_aspect_ratio = {1, 1};
        encoder->framerate = shape_.frameRate;
        // One tick is one frame, so 30000/1001 frames a second gives a base of 1001/30000.
        // ProcessInput and deliverPacket convert to and from it.
        encoder->time_base = av_inv_q(shape_.frameRate);
        describeColors(*encoder);
        // Zero leaves the number of threads to the library.
        encoder->thread_count = 0;
        // A size of 0 becomes 1, which makes each picture a key frame.
        encoder->gop_size = static_cast<int>(std::clamp<ULONG>(gopSize_.number, 1, INT_MAX));
        encoder->bit_rate = bitRate;
        // A constant rate caps the peak at the mean, over a buffer of one second's bits. In other
        // modes the rate is only an average.
        if (rateControl_.number == eAVEncCommonRateControlMode_CBR) {
            encoder->rc_max_rate = bitRate;
            encoder->rc_buffer_size = static_cast<int>(std::min<UINT32>(bitRate, INT_MAX));
        }
        // These options belong to libx264 itself and count only if set before avcodec_open2.
        av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
        av_opt_set(encoder->priv_data, "profile", profileName(), 0);
        av_opt_set(encoder->priv_data, "coder", cabac_.number ? "cabac" : "cavlc", 0);
        // Without this tuning x264 looks ahead and reorders, so the first pictures go in without a
        // packet coming out.
        if (lowLatency_.number)
            av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
        return avcodec_open2(encoder.get(), codec, nullptr) == 0 ? std::move(encoder) : nullptr;
    }

    /// The colours that the output type states go into the stream's parameters; those it leaves unknown stay unstated.
    void describeColors(AVCodecContext& encoder) const
    {
        IMFMediaType& type = *outputType_;
        readCode(type, MF_MT_VIDEO_PRIMARIES,
                 {{MFVideoPrimaries_BT709, AVCOL_PRI_BT709},
                  {MFVideoPrimaries_SMPTE170M, AVCOL_PRI_SMPTE170M},
                  {MFVideoPrimaries_BT2020, AVCOL_PRI_BT2020}},
                 encoder.color_primaries);
        readCode(type, MF_MT_TRANSFER_FUNCTION, {{MFVideoTransFunc_709, AVCOL_TRC_BT709}}, encoder.color_trc);
        readCode(type, MF_MT_YUV_MATRIX,
                 {{MFVideoTransferMatrix_BT709, AVCOL_SPC_BT709},
                  {MFVideoTransferMatrix_BT601, AVCOL_SPC_SMPTE170M},
                  {MFVideoTransferMatrix_BT2020_10, AVCOL_SPC_BT2020_NCL}},
                 encoder.colorspace);
        readCode(type, MF_MT_VIDEO_NOMINAL_RANGE,
                 {{MFNominalRange_0_255, AVCOL_RANGE_JPEG}, {MFNominalRange_16_235, AVCOL_RANGE_MPEG}},
                 encoder.color_range);
    }

    // Leaves the target as it was when the key is absent or its value is not in the table. AvCode
    // is deduced from the target, since a nested braced list gives the compiler nothing to deduce
    // from.
    template <class AvCode>
    static void readCode(IMFMediaType& type, REFGUID key, std::initializer_list<std::pair<UINT32, AvCode>> table,
                         AvCode& target)
    {
        UINT32 value = 0;
        if (FAILED(type.GetUINT32(key, &value)))
            return;
        for (const auto& [mf, av] : table) {
            if (mf == value)
                target = av;
        }
    }

    /// False on failure. There need not be a packet.
    bool receivePacket()
    {
        // The call clears packet_ first, so it may run only while hasPacket_ is false; both
        // callers see to that. EAGAIN means that the encoder wants another picture, and
        // AVERROR_EOF that it is drained.
        const int error = avcodec_receive_packet(encoder_.get(), packet_.get());
        hasPacket_ = error == 0;
        return hasPacket_ || error == AVERROR(EAGAIN) || error == AVERROR_EOF;
    }

    HRESULT deliverPacket(IMFSample& sample)
    {
        MediaBufferLock target(sample);
        // On failure the packet stays held, and the caller can try again with a larger buffer.
        if (!target.setLength(static_cast<size_t>(packet_->size)))
            return MF_E_BUFFERTOOSMALL;
        std::copy_n(packet_->data, packet_->size, target.bytes().begin());
        const auto timeOf = [&](int64_t frame) { return av_rescale_q(frame, encoder_->time_base, kSampleTimeBase); };
        sample.SetSampleTime(timeOf(packet_->pts));
        // The difference of two rounded times, so that samples meet without a gap. At 30 frames a
        // second, frame 1 starts at 333333 and frame 2 at 666667, so frame 1 lasts 333334.
        sample.SetSampleDuration(timeOf(packet_->pts + 1) - timeOf(packet_->pts));
        // With reordering the decode time can be negative. The cast keeps its bits, and H264Track
        // casts them back.
        sample.SetUINT64(MFSampleExtension_DecodeTimestamp, static_cast<UINT64>(timeOf(packet_->dts)));
        sample.SetUINT32(MFSampleExtension_CleanPoint, (packet_->flags & AV_PKT_FLAG_KEY) != 0);
        av_packet_unref(packet_.get());
        hasPacket_ = false;
        return S_OK;
    }

    Value gopSize_{CODECAPI_AVEncMPVGOPSize, VT_UI4, 30};
    Value rateControl_{CODECAPI_AVEncCommonRateControlMode, VT_UI4, eAVEncCommonRateControlMode_CBR};
    // Zero makes open() take the rate from the output type.
    Value bitRate_{CODECAPI_AVEncCommonMeanBitRate, VT_UI4, 0};
    Value cabac_{CODECAPI_AVEncH264CABACEnable, VT_BOOL, FALSE};
    Value lowLatency_{CODECAPI_AVLowLatencyMode, VT_BOOL, FALSE};
    ComPtr<IMFMediaType> outputType_;
    // Meaningful only once outputType_ is set.
    VideoShape shape_;
    AvPtr<AVCodecContext> encoder_;
    AvPtr<AVFrame> frame_{av_frame_alloc()};
    AvPtr<AVPacket> packet_{av_packet_alloc()};
    // True while packet_ holds a packet that the caller has not collected.
    bool hasPacket_ = false;
    bool draining_ = false;
};

} // namespace

TransformClass h264EncoderClass()
{
    return {MFT_CATEGORY_VIDEO_ENCODER,
            {{MFMediaType_Video, MFVideoFormat_NV12}},
            {{MFMediaType_Video, MFVideoFormat_H264}},
            [] { return ComPtr<IMFTransform>(makeComObject<H264Encoder>()); }};
}

} // namespace Tollerwyn::Platform::StandIn
