/*
 * Runs the Media Foundation audio decoder against a scripted transform, so that each result code
 * and sample is known in advance. put() pushes a packet, the script answers through onOutput, and
 * next() takes one decoded block from the queue. A test steers the script by filling results_ or
 * replacing onInput, and the stream itself by changing input_ before create().
 */
#include "core/source/common/memory_block_allocator.h"
#include "core/source/common/memory_buffers.h"
#include "core/source/common/value_objects.h"
#include "engine/source/codecs/media_foundation/audio_decoder.h"
#include "engine/source/frameworks/audio/audio_format_record.h"
#include "engine/source/frameworks/mpeg4/es_descriptor.h"
#include "tests/support/linux/scripted_transform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Tollerwyn::Video {
namespace {

using enum AudioDecoderStatus;

/// A mono stream, and a transform that answers each input with two stereo frames: {n, n + 1} and {0, -1}.
class ScriptedAudioDecoder : public testing::Test {
protected:
    ScriptedAudioDecoder()
    {
        script_->outputType->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000);
        script_->outputType->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
        // Scripted results go first and write no sample. Once they are used up, each call produces
        // a block and advances next_, so a block's first value tells which output it came from.
        script_->onOutput = [this](IMFSample*& sample) {
            if (!results_.empty()) {
                const HRESULT result = results_.back();
                results_.pop_back();
                return result;
            }
            const float frames[] = {next_, next_ + 1, 0, -1};
            ++next_;
            Platform::MediaBufferLock target(*sample);
            std::memcpy(target.capacity().data(), frames, sizeof frames);
            target.setLength(sizeof frames);
            return S_OK;
        };
    }

    IPtr<IAudioDecoder> create()
    {
        // States neither channels nor rate, so these must come from the input and the transform.
        // The input is mono and the transform stereo, which makes the decoder mix down.
        const AudioFormatRecord output{
            .coding = AudioCoding::Pcm, .sampleFormat = AudioSampleFormat::Float, .sampleSize = 32};
        return decoder_ =
                   createMediaFoundationAudioDecoder(audioFormatToAttributes(input_), audioFormatToAttributes(output));
    }

    AudioDecoderStatus put()
    {
        // The content of the 5-byte packet does not matter, since the script never reads it.
        const auto packet = makeObject<PlanarBufferImage>(1024, MemoryBlockAllocator().allocateSampleBuffer(5));
        return adopt(decoder_->getBlockInput())->putBlock(packet.get());
    }

    std::vector<float> next()
    {
        AudioDecoderStatus status{};
        const auto block = adopt(adopt(decoder_->getBlockOutput())->nextBlock(&status));
        // A block and the status Ok must come together, and a missing block must be reported as
        // NoBlock.
        EXPECT_EQ(status, block ? Ok : NoBlock);
        std::vector<float> frames(block ? block->frameCount() : 0);
        if (block)
            std::memcpy(frames.data(), adopt(block->lock())->data, frames.size() * sizeof(float));
        return frames;
    }

    Tollerwyn::Test::ScriptedDecoder script_{MFMediaType_Audio, MFAudioFormat_AAC, MFAudioFormat_Float};
    AudioFormatRecord input_{
        .coding = AudioCoding::Aac,
        .channels = 1,
        .sampleRate = 48000,
        .cookie = makeObject<DataBlob>(
            EsDescriptor{.objectType = 0x40, .streamType = 5, .decoderSpecificInfo = {0x11, 0x88}}.serialize()),
    };
    IPtr<IAudioDecoder> decoder_;
    std::vector<HRESULT> results_; ///< To answer, from the back, before the next output.
    float next_ = 0;
};

TEST_F(ScriptedAudioDecoder, PassesTheConfigurationAndRefusesOtherSound)
{
    ASSERT_TRUE(create());
    std::array<uint8_t, 14> userData{};
    EXPECT_EQ(script_->inputType->GetBlob(MF_MT_USER_DATA, userData.data(), userData.size(), nullptr), S_OK);
    // For AAC, Media Foundation expects 12 bytes of format fields and then the decoder's
    // configuration. Here the fields are zero and the last two bytes come from the descriptor in
    // the cookie.
    EXPECT_EQ(userData, (std::array<uint8_t, 14>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x88}));

    // The script puts out 2 channels at 48000 Hz. No channels, 6 channels or another rate cannot
    // be made from that, so no decoder is created.
    for (const auto& [channels, rate] : {std::pair{0, 48000}, {6, 48000}, {2, 44100}}) {
        input_.channels = channels;
        input_.sampleRate = static_cast<float>(rate);
        EXPECT_FALSE(create());
    }
}

TEST_F(ScriptedAudioDecoder, MixesStereoDownAndKeepsTheTenNewestBlocks)
{
    ASSERT_TRUE(create());
    // One push more than the queue holds, so block 0 is lost and the blocks from 1 on remain.
    for (int push = 0; push < 11; ++push)
        EXPECT_EQ(put(), Ok);
    // Each pair is averaged: block 1 holds {1, 2} and {0, -1}, which become 1.5 and -0.5. Blocks
    // come out oldest first.
    for (int block = 1; block < 11; ++block)
        EXPECT_EQ(next(), (std::vector<float>{block + 0.5F, -0.5F}));
    EXPECT_TRUE(next().empty());
}

TEST_F(ScriptedAudioDecoder, ReportsWhatWentWrongWithAPush)
{
    ASSERT_TRUE(create());
    // One change of stream is followed by another try, which finds the list empty and yields a
    // normal block of two frames. A second change in the same push counts as failure.
    const std::pair<std::vector<HRESULT>, AudioDecoderStatus> outputs[] = {
        {{MF_E_TRANSFORM_NEED_MORE_INPUT}, NeedsInput},
        {{E_FAIL}, Failed},
        {{MF_E_TRANSFORM_STREAM_CHANGE}, Ok},
        {{MF_E_TRANSFORM_STREAM_CHANGE, MF_E_TRANSFORM_STREAM_CHANGE}, Failed},
    };
    for (const auto& [results, expected] : outputs) {
        results_ = results;
        EXPECT_EQ(put(), expected);
        EXPECT_EQ(next().size(), expected == Ok ? 2U : 0U);
    }
    for (const auto& [result, expected] : {std::pair{MF_E_NOTACCEPTING, InputRefused}, {E_FAIL, BadBlock}}) {
        // The result is copied into the closure, because onInput stays set after this turn of the
        // loop has ended.
        script_->onInput = [answer = result](IMFSample&) { return answer; };
        EXPECT_EQ(put(), expected);
    }
}

} // namespace
} // namespace Tollerwyn::Video
