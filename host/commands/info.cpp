#include "host/commands/commands.h"
#include "morvelt/audio_stream.h"
#include "morvelt/codec_ids.h"
#include "morvelt/media_keys.h"
#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace Tollerwyn::Host {

namespace {

using Json = nlohmann::json;

/// Every entry but those that hold objects.
Json toJson(IMediaAttributes& attributes)
{
    Json entries = Json::object();
    for (int32_t index = 0; index < attributes.count(); ++index) {
        uint32_t flags = 0;
        AttributeValue value;
        const char* key = attributes.getAt(index, &flags, &value);
        if (value.kind() == AttributeValue::kInteger)
            entries[key] = value.integer;
        else if (value.kind() == AttributeValue::kDouble)
            entries[key] = value.real;
        else if (value.asText8())
            entries[key] = value.text8;
        else if (value.asText16())
            entries[key] = Platform::wideToUtf8(value.text16);
    }
    return entries;
}

Json toJson(IAudioAccessStream& stream)
{
    return {
        {MediaKey::kAudioChannels, stream.getChannels()},       {MediaKey::kAudioSampleRate, stream.getSampleRate()},
        {MediaKey::kAudioSampleSize, stream.getSampleSize()},   {MediaKey::kAudioFrameSize, stream.getFrameSize()},
        {MediaKey::kAudioFrameFormat, stream.getFrameFormat()}, {MediaKey::kAudioByteOrder, stream.getByteOrder()},
        {MediaKey::kAudioBitRate, stream.getBitRate()},         {MediaKey::kMediaFrameCount, stream.getFrameCount()}};
}

Json describe(IFileMediaInfo& file)
{
    Json description{{"file", toJson(*file.getMediaInfo())}, {"video", nullptr}, {"audio", Json::array()}};
    const IPtr<IVideoStreamHandle> video = adopt(file.getVideoStream(0));
    if (video && video->getMediaInfo())
        description["video"] = toJson(*video->getMediaInfo());
    // A stream that cannot be read keeps its place, so that the numbers of the others stay.
    for (int32_t index = 0; index < file.getAudioStreamCount(); ++index) {
        const IPtr<IAudioAccessStream> audio = adopt(file.getAudioStream(index));
        description["audio"].push_back(audio ? toJson(*audio) : Json::object());
    }
    return description;
}

void printVideo(const Json& video)
{
    if (video.is_null()) {
        std::puts("Video:    none");
        return;
    }
    const auto number = [&](const char* key) { return video.value(key, 0.0); };
    // The module names each variant it knows, but leaves HEVC unnamed.
    std::string codec = video.value(MediaKey::kVideoCodecName, "");
    if (codec.empty() && video.value(MediaKey::kVideoCodecID, 0) == static_cast<int>(Video::CodecType::Hevc))
        codec = "HEVC";
    std::printf("Video:    %s%s%.0fx%.0f", codec.c_str(), codec.empty() ? "" : ", ", number(MediaKey::kImgWidth),
                number(MediaKey::kImgHeight));
    if (number(MediaKey::kImgDisplayWidth) != number(MediaKey::kImgWidth) ||
        number(MediaKey::kImgDisplayHeight) != number(MediaKey::kImgHeight))
        std::printf(" shown as %.0fx%.0f", number(MediaKey::kImgDisplayWidth), number(MediaKey::kImgDisplayHeight));
    std::printf(", %.5g frames/s, %.0f frames, %.3f s\n", number(MediaKey::kMediaFrameRate),
                number(MediaKey::kMediaFrameCount), number(MediaKey::kMediaDuration));
}

void printAudio(int index, const Json& audio)
{
    const auto number = [&](const char* key) { return audio.value(key, 0.0); };
    const double rate = number(MediaKey::kAudioSampleRate);
    const double channels = number(MediaKey::kAudioChannels);
    if (rate <= 0)
        std::printf("Audio %d:  cannot be read\n", index);
    else
        std::printf("Audio %d:  %.0f channel%s, %.0f Hz, %.0f bits, %.3f s\n", index, channels,
                    channels == 1 ? "" : "s", rate, number(MediaKey::kAudioSampleSize),
                    number(MediaKey::kMediaFrameCount) / rate);
}

} // namespace

void runInfo(const Application&, const MediaFile& file, const InfoOptions& options)
{
    const Json description = describe(file.info());
    if (options.json) {
        std::puts(description.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
        return;
    }
    printVideo(description["video"]);
    if (description["audio"].empty())
        std::puts("Audio:    none");
    for (int index = 0; const Json& audio : description["audio"])
        printAudio(index++, audio);
}

} // namespace Tollerwyn::Host
