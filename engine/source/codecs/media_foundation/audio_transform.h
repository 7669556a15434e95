#pragma once

#include "engine/source/codecs/media_foundation/audio_decoder_settings.h"
#include "engine/source/codecs/media_foundation/sample_factory.h"
#include "engine/source/frameworks/audio_decoder.h"
#include "engine/source/frameworks/component.h"

namespace Tollerwyn::Video {

/// What the components of an audio decoder share. Each stage replaces the samples with what it made of them.
struct AudioDecoderState {
    AudioDecoderSettings settings;
    std::vector<Platform::ComPtr<IMFSample>> handOff;
    AudioDecoderStatus status = AudioDecoderStatus::Ok;
};

/// The stage that owns the decoder transform.
class AudioTransformComponent final : public ComponentObject<> {
public:
    /// Null if no transform takes the input, or none gives the output at the same rate and with the same channels.
    static IPtr<AudioTransformComponent> open(AudioDecoderState& state);

    AudioTransformComponent(AudioDecoderState& state, Platform::ComPtr<IMFTransform> transform);

    /// Decodes the hand-off. After a failure it is empty, and the status says why.
    bool start() override;
    /// Once after a Drain or EndOfStream: collects what the transform still holds.
    bool stop() override;
    uint32_t control(uint32_t code) override;

private:
    bool setInputType();
    bool selectAudioOutputType();
    /// Appends the next output, if there is one.
    AudioDecoderStatus fetchOutput();
    AudioDecoderStatus decode(IMFSample& input);
    bool downmixStereoToMono(IMFSample& sample);

    AudioDecoderState& state_;
    const Platform::ComPtr<IMFTransform> transform_;
    MediaFoundationSampleFactory factory_;
    bool isDraining_ = false;
    /// Some decoders deliver a mono stream only as stereo.
    bool downmix_ = false;
};

} // namespace Tollerwyn::Video
