/*
 * Runs a decoder transform over the samples in the shared AudioDecoderState. Opening sets the
 * input type, then picks the output type, then resets; after that, start feeds in the waiting
 * samples one by one and puts the decoded ones in their place. A Drain or EndOfStream sent through
 * control arms the next stop, which collects the rest. The state is held by reference, so it must
 * outlive the component.
 */
#include "engine/source/codecs/media_foundation/audio_transform.h"

#include "engine/source/codecs/media_foundation/transforms.h"

#include <cstring>

namespace Tollerwyn::Video {

using Platform::ComPtr;
using Platform::MediaBufferLock;

namespace {

// Overwrites just what the settings know; the type comes from the transform's own offer, and its
// other attributes stay as offered.
bool fillAudioMediaType(IMFMediaType& type, const AudioDecoderSettings& settings)
{
    constexpr UINT32 kRawAac = 0;
    if (FAILED(type.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) ||
        FAILED(type.SetGUID(MF_MT_SUBTYPE, settings.inputSubtype)) ||
        FAILED(type.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, settings.sampleRate)) ||
        FAILED(type.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, settings.channels)))
        return false;
    if (settings.inputSubtype != MFAudioFormat_AAC)
        return true;
    const std::vector<uint8_t>& data = settings.userData;
    return SUCCEEDED(type.SetUINT32(MF_MT_AAC_PAYLOAD_TYPE, kRawAac)) &&
           (data.empty() || SUCCEEDED(type.SetBlob(MF_MT_USER_DATA, data.data(), static_cast<UINT32>(data.size()))));
}

} // namespace

IPtr<AudioTransformComponent> AudioTransformComponent::open(AudioDecoderState& state)
{
    auto transform =
        activateFirstTransform(MFT_CATEGORY_AUDIO_DECODER, 0, {MFMediaType_Audio, state.settings.inputSubtype});
    if (!transform)
        return nullptr;
    auto component = makeObject<AudioTransformComponent>(state, std::move(transform));
    // The input type goes first, because a decoder derives the output types it offers from its
    // input.
    if (!component->setInputType() || !component->selectAudioOutputType())
        return nullptr;
    sendControl(*component, AudioDecoderControl::Reset);
    return component;
}

AudioTransformComponent::AudioTransformComponent(AudioDecoderState& state, ComPtr<IMFTransform> transform)
    : state_(state), transform_(std::move(transform))
{
    factory_.addBufferPool();
}

bool AudioTransformComponent::setInputType()
{
    ComPtr<IMFMediaType> type;
    return SUCCEEDED(transform_->GetInputAvailableType(0, 0, type.put())) &&
           fillAudioMediaType(*type, state_.settings) && transform_->SetInputType(0, type.get(), 0) == S_OK;
}

bool AudioTransformComponent::selectAudioOutputType()
{
    const AudioDecoderSettings& settings = state_.settings;
    const ComPtr<IMFMediaType> type = selectOutputType(*transform_, settings.outputSubtype);
    UINT32 rate = 0;
    UINT32 channels = 0;
    if (!type || FAILED(type->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate)) ||
        FAILED(type->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels)) || rate != settings.sampleRate)
        return false;
    // Set anew after a stream change too. Mono wanted and stereo float offered turns it on; stereo
    // wanted and mono offered leaves it off, and the comparison of channels below then fails.
    downmix_ = settings.channels == 1 && channels == 2 && settings.outputSubtype == MFAudioFormat_Float;
    return downmix_ || channels == settings.channels;
}

bool AudioTransformComponent::start()
{
    state_.status = AudioDecoderStatus::Ok;
    // The inputs are moved out first because decode appends its output to the same hand-off. If
    // the first of two inputs gives NeedsInput and the second gives a sample, the hand-off ends
    // with one sample while the status stays NeedsInput.
    for (const ComPtr<IMFSample>& input : std::exchange(state_.handOff, {})) {
        const AudioDecoderStatus status = decode(*input);
        if (status == AudioDecoderStatus::Ok)
            continue;
        state_.status = status;
        // NeedsInput is no failure, as a decoder may want several blocks before it delivers. Other
        // results discard the remaining inputs and the output gathered so far.
        if (status != AudioDecoderStatus::NeedsInput) {
            state_.handOff.clear();
            break;
        }
    }
    return !state_.handOff.empty();
}

AudioDecoderStatus AudioTransformComponent::decode(IMFSample& input)
{
    // MF_E_NOTACCEPTING says that the transform cannot take input at the moment, not that the
    // block is at fault, so it gets a status of its own.
    if (const HRESULT result = transform_->ProcessInput(0, &input, 0); result != S_OK)
        return result == MF_E_NOTACCEPTING ? AudioDecoderStatus::InputRefused : AudioDecoderStatus::BadBlock;
    const AudioDecoderStatus status = fetchOutput();
    // Drops what the transform still holds of the failed block, so that it does not run into the
    // next one.
    if (status == AudioDecoderStatus::Failed)
        transform_->ProcessMessage(MFT_MESSAGE_COMMAND_FLUSH, 0);
    return status;
}

bool AudioTransformComponent::stop()
{
    // Clearing the flag here makes a second stop return false until control arms it again.
    if (!std::exchange(isDraining_, false))
        return false;
    state_.handOff.clear();
    do {
        state_.status = fetchOutput();
    } while (state_.status == AudioDecoderStatus::Ok);
    // While draining, a wish for more input means that nothing is left, which is the normal end.
    // After Failed, the samples collected so far stay in the hand-off.
    if (state_.status == AudioDecoderStatus::NeedsInput)
        state_.status = AudioDecoderStatus::Ok;
    return true;
}

uint32_t AudioTransformComponent::control(uint32_t code)
{
    // A flush also disarms stop: after Drain and then Flush there is nothing left to collect.
    const auto send = [&](MFT_MESSAGE_TYPE message) {
        transform_->ProcessMessage(message, 0);
        isDraining_ = message != MFT_MESSAGE_COMMAND_FLUSH;
    };
    switch (AudioDecoderControl{code}) {
    case AudioDecoderControl::Reset:
    case AudioDecoderControl::Flush:
        send(MFT_MESSAGE_COMMAND_FLUSH);
        break;
    case AudioDecoderControl::Drain:
        send(MFT_MESSAGE_COMMAND_DRAIN);
        break;
    case AudioDecoderControl::EndOfStream:
        send(MFT_MESSAGE_NOTIFY_END_OF_STREAM);
        break;
    }
    return 0;
}

AudioDecoderStatus AudioTransformComponent::fetchOutput()
{
    // Runs twice at most. A stream change on the first pass selects the output type again and
    // retries; a second change in a row counts as a failure, which keeps the loop from going on
    // forever.
    for (bool formatHasChanged = false;; formatHasChanged = true) {
        MFT_OUTPUT_STREAM_INFO info{};
        if (FAILED(transform_->GetOutputStreamInfo(0, &info)))
            return AudioDecoderStatus::Failed;
        // Allocated inside the loop because a new output type can change the size and alignment
        // that the transform asks for.
        auto target = factory_.createSample(info.cbSize, info.cbAlignment, MemorySlot::Buffers, true);
        if (!target)
            return AudioDecoderStatus::Failed;
        TransformOutput output = processOutput(*transform_, std::move(target));
        // If the downmix fails, the result is still S_OK, so the checks below fall through to
        // Failed.
        if (output.result == S_OK && output.sample && (!downmix_ || downmixStereoToMono(*output.sample))) {
            state_.handOff.push_back(std::move(output.sample));
            return AudioDecoderStatus::Ok;
        }
        if (output.result == MF_E_TRANSFORM_NEED_MORE_INPUT)
            return AudioDecoderStatus::NeedsInput;
        if (output.result != MF_E_TRANSFORM_STREAM_CHANGE || formatHasChanged || !selectAudioOutputType())
            return AudioDecoderStatus::Failed;
    }
}

bool AudioTransformComponent::downmixStereoToMono(IMFSample& sample)
{
    const MediaBufferLock stereo(sample);
    // A stereo frame is two floats, 8 bytes: 4096 bytes hold 512 frames and become 2048 bytes of
    // mono. Bytes beyond the last whole frame are dropped.
    const size_t frames = stereo.bytes().size() / (2 * sizeof(float));
    const auto buffer = factory_.createBuffer(frames * sizeof(float), 0, MemorySlot::Buffers, false);
    const MediaBufferLock mono(buffer);
    if (!stereo || !mono)
        return false;
    for (size_t i = 0; i < frames; ++i) {
        float pair[2];
        // Copying avoids reading raw bytes through a float pointer, which would assume alignment
        // and break the aliasing rules. A pair of 1.0 and 0.0 gives 0.5.
        std::memcpy(pair, &stereo.bytes()[i * sizeof pair], sizeof pair);
        const float mean = (pair[0] + pair[1]) * 0.5F;
        std::memcpy(&mono.bytes()[i * sizeof mean], &mean, sizeof mean);
    }
    return SUCCEEDED(sample.RemoveAllBuffers()) && SUCCEEDED(sample.AddBuffer(buffer.get()));
}

} // namespace Tollerwyn::Video
