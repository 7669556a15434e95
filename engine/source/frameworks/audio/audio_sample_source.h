#pragma once

#include "base/failure_log.h"
#include "engine/source/frameworks/audio/audio_components.h"
#include "engine/source/frameworks/component_chain.h"
#include "morvelt/audio_stream.h"

namespace Tollerwyn::Video {

/// Turns the packets of a stream into the frames that a host reads.
///
/// Output frame `f` is decoded frame `f - silence prefix + priming delay`.
class AudioSampleSource final : public Implements<IAudioSampleSource> {
public:
    /// A source over a packet stream of its own. Null if the stream cannot be turned into frames of that format.
    static IPtr<AudioSampleSource> create(IPtr<IMediaReader> reader, uint32_t streamIndex,
                                          const AudioFormatRecord& wanted);

    /// What the decoder, if there is one, made of the wanted format.
    const AudioFormatRecord& outputFormat() const { return state_.output; }

    int32_t read(int32_t frameCount, void* buffer) override;
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override { return position_; }

private:
    bool initialize(IPtr<IAudioPacketStream> stream);
    bool setOutputFormat(const AudioFormatRecord& wanted);
    int32_t readFrames(uint32_t frameCount, uint8_t* buffer);
    int64_t seek(int64_t frame);

    IPtr<IMediaReader> reader_; ///< A host's stream may depend on it.
    AudioModuleState state_;
    ComponentChain chain_;
    IPtr<IAudioStreamSeek> streamSource_;
    IPtr<IAudioBlockReader> blockOutput_;
    int64_t position_ = 0;
    uint32_t primingLeft_ = 0;
    bool hasFailed_ = false; ///< Packets may have been lost, so the stream is no longer at position_.
    FailureLog failures_{"An audio access stream"};
};

} // namespace Tollerwyn::Video
