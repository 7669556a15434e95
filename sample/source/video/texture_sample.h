#pragma once

#include "core/source/common/media_sample.h"
#include "core/source/common/video_image.h"
#include "morvelt/implements.h"
#include "morvelt/texture.h"

#include <memory>

namespace Tollerwyn::Video {

class SampleQueue;

/// A texture, with what is known about the picture in it.
class TextureSample final : public Implements<ITextureSample> {
public:
    /// Holds nothing of `picture`. In the end the texture goes back to the queue, if there is one.
    TextureSample(IPtr<IPlaneImage> texture, std::shared_ptr<SampleQueue> queue, IPtr<ISampleTiming> timing,
                  IVideoImage& picture);
    ~TextureSample() override;

    IPlaneImage* lockTexture() override;
    void unlockTexture() override { release(); }
    bool getDisplaySize(Size* size) override;
    bool getPresentationTime(int64_t* time) override { return ask(&ISampleTiming::getPresentationTime, time); }
    bool getDecodeTime(int64_t* time) override { return ask(&ISampleTiming::getDecodeTime, time); }
    bool getDuration(int64_t* duration) override { return ask(&ISampleTiming::getDuration, duration); }
    bool getKeyFrame(bool* isKeyFrame) override { return ask(&ISampleTiming::getKeyFrame, isKeyFrame); }
    void getTextureSize(Size* size) override;
    void getRegion(Rect* region) override { *region = display_.aperture; }
    void getColourDescription(ColorCodes* codes) override { *codes = colorCodes_; }

private:
    template <class Value>
    bool ask(Result (ISampleTiming::*getter)(Value*), Value* value)
    {
        return timing_ && (timing_.get()->*getter)(value) == Result::Ok;
    }

    IPtr<IPlaneImage> texture_;
    const std::shared_ptr<SampleQueue> queue_;
    const IPtr<ISampleTiming> timing_;
    const DisplayInfo display_;
    const ColorCodes colorCodes_;
};

/// A sample whose texture is the frame's own memory. Null for a frame without an image or without timing.
IPtr<ITextureSample> wrapFrameAsTextureSample(IMediaSample* frame);

} // namespace Tollerwyn::Video
