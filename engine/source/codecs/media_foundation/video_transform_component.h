#pragma once

#include "engine/source/codecs/decoder/decoder_components.h"
#include "engine/source/codecs/media_foundation/sample_factory.h"
#include "engine/source/codecs/media_foundation/transforms.h"
#include "engine/source/codecs/media_foundation/video_transform_setup.h"

namespace Tollerwyn::Video {

/// The last stage of the Media Foundation video decoder, both codec and frame output. Samples go into the transform as
/// they arrive; frames come out of it only when they are fetched.
///
/// Whether a frame will be delivered is decided when its sample is fed, by the last DiscardFrames or DeliverFrames:
/// the transform reorders and delays, so the setting at the time of fetching says nothing about that frame. Times pass
/// through the transform in the track's own units, which keeps them exact.
class MediaFoundationTransformComponent final : public ComponentObject<IFrameOutput, IDecoderState> {
public:
    MediaFoundationTransformComponent(DecoderItem& item, MediaFoundationVideoStreamInfo stream,
                                      VideoDecoderTransform decoder, IPtr<MediaFoundationSampleFactory> sampleFactory);

    bool start() override;
    uint32_t control(uint32_t code) override;

    /// Takes the next frame out of the transform. If that is not the wanted one, it is lost.
    IMediaSample* getHeldFrame(DecoderStatus* status, const FrameTimeRecord& request) override;
    IMediaSample* fetchFrame(DecoderStatus* status) override;
    void releaseFrame(IMediaSample* frame) override { heldFrames_.detach(frame); }

    /// The request names the frame by its decode time.
    bool canServe(const FrameTimeRecord& request) override;
    Result lastInputTimes(FrameTimeRecord* decodeTime, FrameTimeRecord* presentationTime) override;

private:
    struct FedSample {
        int64_t decodeTime;
        int64_t presentationTime;
    };

    static constexpr int64_t kUnbounded = INT64_MAX;

    IMFTransform& transform() const { return *decoder_.transform; }
    bool send(MFT_MESSAGE_TYPE message) { return transform().ProcessMessage(message, 0) == S_OK; }

    DecoderStatus feed(IMediaSample* sample);
    bool restart();
    bool flush();
    void forgetRun();
    void closeOutput();

    DecoderStatus holdNextFrame(std::optional<int64_t> wantedTime);
    TransformOutput produceOutput();
    Platform::ComPtr<IMFSample> makeOutputSample();
    bool followFormatChange();
    bool claimDelivery(IMFSample& sample);
    IPtr<IMediaSample> makeFrame(Platform::ComPtr<IMFSample> sample);

    DecoderItem& item_; ///< The decoder's; used only while the chain runs.
    MediaFoundationVideoStreamInfo stream_;
    IPtr<MediaFoundationSampleFactory> sampleFactory_;
    VideoDecoderTransform decoder_;
    HeldFrameList heldFrames_;

    std::vector<FedSample> inFlight_; ///< Fed, and no frame of that time or a later one has come out.
    std::optional<FedSample> lastInput_;
    std::vector<int64_t> pendingTimes_; ///< Of the frames that are still to be delivered.
    int64_t lowerBound_ = kUnbounded;   ///< The earliest time that has been pending in this run.
    bool discardOutput_ = true;
    bool transformProvidesSamples_ = false;
};

} // namespace Tollerwyn::Video
