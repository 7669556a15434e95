#pragma once

#include "core/source/common/memory_buffers.h"
#include "engine/source/frameworks/audio/audio_format_record.h"
#include "engine/source/frameworks/audio_decoder.h"
#include "engine/source/frameworks/component.h"
#include "engine/source/frameworks/media_reader.h"

#include <optional>

// The three components of the audio-format module. The last pulls the others through `stop`.
namespace Tollerwyn::Video {

/// What a pull has left in the module's state.
enum class AudioPullStatus { Block, LastBlock, PullAgain, Ended, Failed };

/// The control codes of the module. A component answers 0, or 1 for a failure.
enum class AudioControl : uint32_t {
    Configure = 0, ///< The output format has changed.
    Discard = 2,   ///< The stream has moved: drop whatever was read or decoded ahead.
};

/// What the components share.
struct AudioModuleState {
    AudioFormatRecord input;
    AudioFormatRecord output;
    IPtr<IBufferImage> block; ///< There is one exactly under Block and LastBlock.
    AudioPullStatus status = AudioPullStatus::PullAgain;
};

/// The first component, as its sample source sees it.
struct IAudioStreamSeek : IUnknown {
    static constexpr InterfaceId<IAudioStreamSeek> iid{"E1E9420C-BAF7-4FBA-88A4-3CB8F1F016BF"};

    /// Moves to the packet that holds a decoded frame, and answers the first frame of the packet reached.
    virtual int64_t seek(int64_t frame) = 0;
};

/// The last component, as its sample source sees it.
struct IAudioBlockReader : IUnknown {
    static constexpr InterfaceId<IAudioBlockReader> iid{"A5682BAB-5DEB-405A-9B99-D27C43BCEF06"};

    /// The bytes of up to that many frames, valid until the next call or control. Empty at the end of the stream, and
    /// none on failure.
    virtual std::optional<std::span<const uint8_t>> read(uint32_t frameCount) = 0;
};

/// Reads the packets of a stream.
class AudioStreamSource final : public ComponentObject<IAudioStreamSeek> {
public:
    AudioStreamSource(AudioModuleState& state, IPtr<IAudioPacketStream> stream)
        : state_(state), stream_(std::move(stream))
    {}

    bool stop() override;
    uint32_t control(uint32_t code) override;
    int64_t seek(int64_t frame) override;

private:
    /// What the stream delivered in one read, while it is handed on.
    struct Run {
        IPtr<IBufferImage> block;
        std::vector<PlaneLayout> packets; ///< Empty if the block goes on whole.
        size_t nextPacket = 0;
        bool isLast = false;
    };

    /// Answers Block if there is a run.
    AudioPullStatus readRun();
    IPtr<IBufferImage> takeFromRun();

    AudioModuleState& state_;
    const IPtr<IAudioPacketStream> stream_;
    Run run_;
};

/// Runs the blocks through an audio decoder, unless they already have the output format.
class AudioConverter final : public ComponentObject<> {
public:
    explicit AudioConverter(AudioModuleState& state) : state_(state) {}

    bool stop() override;
    uint32_t control(uint32_t code) override;

private:
    bool configure();
    void discard();
    AudioPullStatus convert();

    AudioModuleState& state_;
    IPtr<IAudioDecoder> decoder_;
    IPtr<IAudioBlockInput> input_;
    IPtr<IAudioBlockOutput> output_;
    bool drained_ = false;
};

/// Deals out the frames of the blocks in whatever amounts are asked for, without copying them.
class AudioBlockOutput final : public ComponentObject<IAudioBlockReader> {
public:
    explicit AudioBlockOutput(AudioModuleState& state) : state_(state) {}

    bool start() override { return true; }
    bool stop() override { return stopPrevious(); }
    uint32_t control(uint32_t code) override;
    std::optional<std::span<const uint8_t>> read(uint32_t frameCount) override;

private:
    /// False for a block that claims frames and holds none.
    bool open(IPtr<IBufferImage> block);
    void close();

    AudioModuleState& state_;
    IPtr<IBufferImage> block_;
    IPtr<LockedBufferView> view_; ///< Of block_, so it goes first.
    std::span<const uint8_t> unread_;
};

} // namespace Tollerwyn::Video
