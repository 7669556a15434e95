/*
 * Fetches packets, decodes them where the formats differ, and deals out the frames as spans.
 * AudioBlockOutput::read drives it all: its stop pulls through the chain, AudioStreamSource leaves
 * a block and a status in the shared AudioModuleState, and AudioConverter, if it has a decoder,
 * replaces both. A long run of packets is cut into slices, so one read of the stream can serve
 * many pulls. With a decoder, the end reaches the reader only after the decoder has no more blocks
 * to give.
 */
#include "engine/source/frameworks/audio/audio_components.h"

#include "engine/source/frameworks/framework_managers.h"

#include <algorithm>

namespace Tollerwyn::Video {

namespace {

/// A chunk may hold minutes of sound. Decoding it a few packets at a time bounds the memory and the wait after a
/// seek, and lets the decoder reuse its buffers.
constexpr size_t kPacketsPerBlock = 8;

/// Some consecutive planes of another block.
class BlockSlice final : public Implements<IBufferImage> {
public:
    // Needs at least one plane. Offsets are rebased to the slice: planes at bytes 100 and 150 of
    // the whole block become 0 and 50.
    BlockSlice(IPtr<IBufferImage> whole, uint32_t firstPlane, std::span<const PlaneLayout> planes)
        : whole_(std::move(whole)), firstPlane_(firstPlane), offset_(planes.front().offset),
          planes_(planes.begin(), planes.end())
    {
        for (PlaneLayout& plane : planes_) {
            plane.offset -= offset_;
            frameCount_ += plane.frames;
        }
    }

    int64_t frameCount() override { return frameCount_; }
    uint64_t planeCount() override { return planes_.size(); }
    std::vector<PlaneLayout> planeLayout() override { return planes_; }

    LockedBufferView* lock() override
    {
        LockedBufferView* view = whole_->lock();
        // The plane offsets are rebased already, so the second argument counts from the start of
        // the slice: a last plane at 50 with 30 bytes gives 80.
        if (view)
            view->narrow(offset_, planes_.back().offset + planes_.back().bytes);
        return view;
    }

    LockedBufferView* lockPlane(uint32_t index) override
    {
        return index < planes_.size() ? whole_->lockPlane(firstPlane_ + index) : nullptr;
    }

private:
    IPtr<IBufferImage> whole_;
    uint32_t firstPlane_;
    uint64_t offset_;
    std::vector<PlaneLayout> planes_;
    int64_t frameCount_ = 0;
};

} // namespace

AudioPullStatus AudioStreamSource::readRun()
{
    StreamStatus status = StreamStatus::Failed;
    IPtr<IBufferImage> block = adopt(stream_->read(&status));
    // These two may come without a block, so they are sorted out before the null check below can
    // report a failure. End differs: it comes with the final block.
    if (status == StreamStatus::OutOfRange || status == StreamStatus::Exhausted)
        return AudioPullStatus::Ended;
    if (!block || status == StreamStatus::Failed)
        return AudioPullStatus::Failed;
    // Replaces the whole run, so packets is empty and nextPacket is 0 unless the block is split
    // below.
    run_ = {.block = block, .isLast = status == StreamStatus::End};
    if (block->planeCount() > kPacketsPerBlock)
        run_.packets = block->planeLayout();
    return AudioPullStatus::Block;
}

IPtr<IBufferImage> AudioStreamSource::takeFromRun()
{
    if (run_.packets.empty())
        return std::exchange(run_.block, nullptr);
    const size_t first = run_.nextPacket;
    // A run of 20 packets goes out as slices of 8, 8 and 4.
    const size_t count = std::min(kPacketsPerBlock, run_.packets.size() - first);
    auto slice =
        makeObject<BlockSlice>(run_.block, static_cast<uint32_t>(first), std::span(run_.packets).subspan(first, count));
    run_.nextPacket += count;
    // The slice keeps its own reference. A null block in the run is what makes stop read the
    // stream again.
    if (run_.nextPacket == run_.packets.size())
        run_.block.reset();
    return slice;
}

bool AudioStreamSource::stop()
{
    state_.status = run_.block ? AudioPullStatus::Block : readRun();
    state_.block = run_.block ? takeFromRun() : nullptr;
    // isLast stays set after the final run. Without the test of state_.block, a later Ended would
    // turn into a LastBlock that has no block.
    if (state_.block && !run_.block && run_.isLast)
        state_.status = AudioPullStatus::LastBlock;
    return true;
}

uint32_t AudioStreamSource::control(uint32_t code)
{
    // The rest of the run belongs to the old position and would otherwise be delivered ahead of
    // the packets at the new one.
    if (AudioControl{code} == AudioControl::Discard)
        run_ = {};
    return 0;
}

int64_t AudioStreamSource::seek(int64_t frame)
{
    // Not zero, because AudioSampleSource::initialize insists on a nonzero framesPerPacket. With
    // 1024 frames per packet, frame 5000 lies in packet 4, and reaching that packet answers 4096.
    const int64_t packetFrames = decodedFramesPerPacket(state_.input);
    return stream_->setPosition(frame / packetFrames) * packetFrames;
}

bool AudioConverter::stop()
{
    // Without a decoder, the source's block and status pass through unchanged.
    if (decoder_ && state_.status != AudioPullStatus::Failed)
        state_.status = convert();
    return state_.block != nullptr;
}

AudioPullStatus AudioConverter::convert()
{
    // LastBlock counts as the end too: its packets go in first, and the drain follows in the same
    // pull.
    const bool streamHasEnded = state_.status != AudioPullStatus::Block;
    if (const auto packets = std::exchange(state_.block, nullptr)) {
        const AudioDecoderStatus status = input_->putBlock(packets.get());
        if (status != AudioDecoderStatus::Ok && status != AudioDecoderStatus::NeedsInput)
            return AudioPullStatus::Failed;
    }
    // Once only: each drain yields a block, if an empty one, so the end would never come.
    if (streamHasEnded && !std::exchange(drained_, true))
        decoder_->control(AudioDecoderControl::Drain);

    AudioDecoderStatus status = AudioDecoderStatus::Failed;
    state_.block = adopt(output_->nextBlock(&status));
    if (state_.block)
        return AudioPullStatus::Block;
    if (status != AudioDecoderStatus::NoBlock)
        return AudioPullStatus::Failed;
    // PullAgain says that the decoder wants more packets before it can give a block;
    // AudioBlockOutput::read then pulls once more.
    return streamHasEnded ? AudioPullStatus::Ended : AudioPullStatus::PullAgain;
}

uint32_t AudioConverter::control(uint32_t code)
{
    if (AudioControl{code} == AudioControl::Discard)
        discard();
    return AudioControl{code} == AudioControl::Configure && !configure() ? 1 : 0;
}

bool AudioConverter::configure()
{
    decoder_.reset();
    drained_ = false;
    if (sameAudioFormat(state_.input, state_.output))
        return true;

    const auto input = audioFormatToAttributes(state_.input);
    const auto output = audioFormatToAttributes(state_.output);
    auto* manager = findService<AudioDecoderFrameworkManager>();
    IPtr<IAudioDecoder> decoder =
        input && output && manager ? manager->createDecoder(input.get(), output.get()) : nullptr;
    if (!decoder)
        return false;
    const auto produced = adopt(decoder->getMediaInfo());
    input_ = adopt(decoder->getBlockInput());
    output_ = adopt(decoder->getBlockOutput());
    if (!produced || !input_ || !output_)
        return false;
    // The decoder may settle on something other than what was wanted, and the reader must count in
    // the frame size that it really delivers.
    readAudioFormat(produced, state_.output);
    // Set last, so that a decoder_ always comes with an input_ and an output_, which convert and
    // discard use unchecked.
    decoder_ = std::move(decoder);
    return true;
}

void AudioConverter::discard()
{
    // Lets the next end of the stream drain the decoder again; otherwise its last frames would
    // stay inside after a move.
    drained_ = false;
    if (!decoder_)
        return;
    // The flush leaves the blocks that the decoder has already finished.
    decoder_->control(AudioDecoderControl::Flush);
    AudioDecoderStatus status{};
    while (adopt(output_->nextBlock(&status))) {
    }
}

uint32_t AudioBlockOutput::control(uint32_t /*code*/)
{
    // Under either code the unread bytes are stale, being of the old format or the old position.
    close();
    return 0;
}

std::optional<std::span<const uint8_t>> AudioBlockOutput::read(uint32_t frameCount)
{
    // Goes round again after PullAgain and after a block without frames.
    while (unread_.empty()) {
        close();
        stop();
        if (state_.status == AudioPullStatus::Ended)
            return unread_;
        if (state_.status == AudioPullStatus::Failed || (state_.block && !open(std::exchange(state_.block, nullptr))))
            return std::nullopt;
    }
    // Can be fewer than asked for: with 4-byte frames and 1000 bytes unread, a request for 1024
    // frames gets 250. The product is taken in 64 bits so that it cannot wrap.
    const auto frames =
        unread_.first(std::min<uint64_t>(unread_.size(), uint64_t{frameCount} * state_.output.frameSize));
    unread_ = unread_.subspan(frames.size());
    return frames;
}

bool AudioBlockOutput::open(IPtr<IBufferImage> block)
{
    const int64_t claimed = block->frameCount();
    // An empty block is no failure: unread_ stays empty, and read pulls the next one.
    if (claimed == 0)
        return true;
    block_ = std::move(block);
    view_ = adopt(block_->lock());
    // Only whole frames count: a claim of 1024 frames of 4 bytes over a view of 4002 bytes yields
    // 1000 frames.
    const uint32_t frameSize = state_.output.frameSize;
    // The count comes from a file or a host; only the view knows what is there.
    if (view_ && claimed > 0 && frameSize != 0)
        unread_ = view_->bytes().first(std::min<uint64_t>(claimed, view_->size / frameSize) * frameSize);
    return !unread_.empty();
}

void AudioBlockOutput::close()
{
    unread_ = {};
    view_.reset();
    block_.reset();
}

} // namespace Tollerwyn::Video
