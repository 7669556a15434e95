#include "host/audio_reader.h"

#include "host/attributes.h"
#include "host/codings.h"
#include "morvelt/media_keys.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Tollerwyn::Host {

AudioReader::AudioReader(const MediaFile& file, int32_t index) : stream_(adopt(file.info().getAudioStream(index)))
{
    const std::string name = "audio stream " + std::to_string(index);
    if (index >= file.info().getAudioStreamCount())
        throw std::runtime_error("has no " + name);
    if (const auto factory = query<IAudioSampleSourceFactory>(stream_))
        source_ = adopt(factory->createSampleSource(false));
    if (!source_) {
        // The module only says no, so the reason is that of the stream's coding.
        const std::optional<std::string> code = audioTrackCode(*file.info().getMediaInfo(), index);
        throw std::runtime_error(name + " cannot be decoded" + (code ? ": " + whyAudioIsNotRead(*code) : ""));
    }
    // In a file that goes on in fragments, a stream with no sound before them has all of it there.
    if (stream_->getFrameCount() <= 0 && integerOf(*file.info().getMediaInfo(), MediaKey::kVideoFragmented) != 0)
        throw std::runtime_error(name + " cannot be read: " + whyAudioIsNotRead("", true));
}

void AudioReader::seek(int64_t frame)
{
    // The module seeks by whole packets, and a decoder needs a few of them to settle.
    constexpr int64_t kRunUp = 16384;
    const size_t frameSize = stream_->getFrameSize();
    std::vector<uint8_t> unwanted(std::max<size_t>(frameSize, 1 << 16));
    for (int64_t left = frame - source_->setPosition(std::max<int64_t>(frame - kRunUp, 0)); left > 0;) {
        const size_t frames = std::min<size_t>(left, unwanted.size() / frameSize);
        if (read(std::span(unwanted).first(frames * frameSize)).empty())
            return;
        left -= static_cast<int64_t>(frames);
    }
}

std::span<uint8_t> AudioReader::read(std::span<uint8_t> buffer)
{
    const size_t frameSize = stream_->getFrameSize();
    size_t filled = 0;
    for (int32_t frames = 1; frames > 0; filled += frames * frameSize) {
        const size_t room = std::min<size_t>((buffer.size() - filled) / frameSize, INT32_MAX);
        frames = source_->read(static_cast<int32_t>(room), buffer.data() + filled);
        if (frames < 0) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.3f s",
                          static_cast<double>(source_->getPosition()) / stream_->getSampleRate());
            throw std::runtime_error(std::string("its sound is damaged after ") + seconds);
        }
    }
    return buffer.first(filled);
}

} // namespace Tollerwyn::Host
