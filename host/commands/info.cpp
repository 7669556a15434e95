#include "host/codings.h"
#include "host/commands/commands.h"
#include "host/console.h"
#include "morvelt/audio_stream.h"
#include "morvelt/media_keys.h"
#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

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

std::string textOf(const Json& entries, const char* key)
{
    const auto found = entries.find(key);
    return found != entries.end() && found->is_string() ? found->get<std::string>() : std::string();
}

/// How the decoded samples are to be read, such as "32-bit float".
std::string sampleFormatOf(IAudioAccessStream& stream)
{
    const std::string bits = std::to_string(stream.getSampleSize()) + "-bit ";
    switch (stream.getSampleClass()) {
    case AudioSampleClass::Float:
        return bits + "float";
    case AudioSampleClass::Unsigned:
        return bits + "unsigned integer";
    case AudioSampleClass::Signed:
        break;
    }
    return bits + "integer";
}

/// `code` is empty where the reader does not say how its streams are coded. In a file that goes on in fragments, a
/// stream without sound has all of it there.
Json describeAudio(IAudioAccessStream* stream, const std::optional<std::string>& code, bool isFragmented)
{
    const std::string codec = audioCodingName(code.value_or(""));
    Json description = stream ? toJson(*stream) : Json::object();
    if (!stream || (isFragmented && description.value(MediaKey::kMediaFrameCount, int64_t{0}) <= 0))
        return {
            {"codec", codec},
            {"reason", code || isFragmented ? whyAudioIsNotRead(code.value_or(""), isFragmented) : "cannot be read"}};
    description["codec"] = codec;
    description["samples"] = sampleFormatOf(*stream);
    return description;
}

Json describe(IFileMediaInfo& file)
{
    Json info = toJson(*file.getMediaInfo());
    // The module calls every file it opens a video; the report says what the file holds.
    if (!file.hasVideo() && file.getAudioStreamCount() > 0)
        info[MediaKey::kMediaType] = "Audio";
    Json description{{"file", info}, {"video", nullptr}, {"audio", Json::array()}};
    const std::vector<std::string> videoCodes = splitTrackCodes(textOf(info, MediaKey::kVideoTrackCodes));
    const std::string videoCode = videoCodes.empty() ? "" : videoCodes.front();
    const IPtr<IVideoStreamHandle> video = adopt(file.getVideoStream(0));
    if (video && video->getMediaInfo()) {
        description["video"] = toJson(*video->getMediaInfo());
        const std::string name = textOf(description["video"], MediaKey::kVideoCodecName);
        description["video"]["codec"] = name.empty() ? videoCodingName(videoCode) : name;
    } else if (file.hasVideo()) {
        description["video"] = {{"codec", videoCodingName(videoCode)},
                                {"reason", whyVideoIsNotRead(*file.getMediaInfo())}};
    }
    // A stream that cannot be read keeps its place, so that the numbers of the others stay.
    const bool isFragmented = info.value(MediaKey::kVideoFragmented, 0) != 0;
    for (int32_t index = 0; index < file.getAudioStreamCount(); ++index) {
        const IPtr<IAudioAccessStream> audio = adopt(file.getAudioStream(index));
        description["audio"].push_back(
            describeAudio(audio.get(), audioTrackCode(*file.getMediaInfo(), index), isFragmented));
    }
    return description;
}

/// `isFragmented`: the file goes on in fragments, of which nothing is read.
void printVideo(const Json& video, bool isFragmented)
{
    if (video.is_null()) {
        std::puts("Video:    none");
        return;
    }
    if (video.contains("reason")) {
        std::printf("Video:    %s\n", textOf(video, "reason").c_str());
        return;
    }
    const auto number = [&](const char* key) { return video.value(key, 0.0); };
    const std::string codec = textOf(video, "codec");
    std::printf("Video:    %s%s%.0fx%.0f", codec.c_str(), codec.empty() ? "" : ", ", number(MediaKey::kImgWidth),
                number(MediaKey::kImgHeight));
    if (number(MediaKey::kImgDisplayWidth) != number(MediaKey::kImgWidth) ||
        number(MediaKey::kImgDisplayHeight) != number(MediaKey::kImgHeight))
        std::printf(" shown as %.0fx%.0f", number(MediaKey::kImgDisplayWidth), number(MediaKey::kImgDisplayHeight));
    std::printf(", %.5g frames/s, %s, %.3f s%s\n", number(MediaKey::kMediaFrameRate),
                counted(video.value(MediaKey::kMediaFrameCount, int64_t{0}), "frame").c_str(),
                number(MediaKey::kMediaDuration),
                isFragmented ? "; the rest is in fragments, which this system does not read" : "");
}

/// `isFragmented` as for the video.
void printAudio(int index, const Json& audio, bool isFragmented)
{
    const auto number = [&](const char* key) { return audio.value(key, 0.0); };
    const double rate = number(MediaKey::kAudioSampleRate);
    if (audio.contains("reason") || rate <= 0) {
        std::printf("Audio %d:  %s\n", index, audio.value("reason", "cannot be read").c_str());
        return;
    }
    // Only PCM is delivered as it is stored.
    const std::string codec = textOf(audio, "codec");
    const std::string samples = textOf(audio, "samples");
    const std::string coding = codec.empty()    ? samples
                               : codec == "PCM" ? codec + ", " + samples
                                                : codec + " decoded to " + samples;
    std::printf("Audio %d:  %s, %s, %.0f Hz, %.3f s%s\n", index, coding.c_str(),
                counted(audio.value(MediaKey::kAudioChannels, int64_t{0}), "channel").c_str(), rate,
                number(MediaKey::kMediaFrameCount) / rate,
                isFragmented ? "; the rest is in fragments, which this system does not read" : "");
}

/// A file that was cut short still claims all of its frames: say how much of each track is there. The tracks end
/// apart, since a file need not hold each second of its picture next to that second's sound.
void printCutShort(const Json& description)
{
    const Json& file = description["file"];
    if (!file.contains(MediaKey::kMediaReadableDuration))
        return;
    const Json& video = description["video"];
    const bool hasFrames = video.is_object() && video.contains(MediaKey::kMediaReadableFrameCount);
    const bool hasSound = file.contains(MediaKey::kAudioReadableDuration);
    const auto soundSeconds = [&] { return file.value(MediaKey::kAudioReadableDuration, 0.0); };
    std::printf("Cut short: only the first ");
    if (hasFrames) {
        std::printf("%lld of %s can be read",
                    static_cast<long long>(video.value(MediaKey::kMediaReadableFrameCount, int64_t{0})),
                    counted(video.value(MediaKey::kMediaFrameCount, int64_t{0}), "frame").c_str());
        if (hasSound)
            std::printf(", and the first %.3f s of the sound", soundSeconds());
    } else if (hasSound) {
        std::printf("%.3f s of the sound can be read", soundSeconds());
    } else {
        std::printf("%.3f s can be read", file.value(MediaKey::kMediaReadableDuration, 0.0));
    }
    std::puts("");
}

} // namespace

void runInfo(const Application&, const MediaFile& file, const InfoOptions& options)
{
    const Json description = describe(file.info());
    // A cancel that came while the file was read: nothing is said of a file half read.
    if (wasInterrupted())
        throw std::runtime_error("cancelled");
    if (options.json) {
        std::puts(description.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
        return;
    }
    const bool isFragmented = description["file"].value(MediaKey::kVideoFragmented, 0) != 0;
    printVideo(description["video"], isFragmented);
    if (description["audio"].empty())
        std::puts("Audio:    none");
    for (int index = 0; const Json& audio : description["audio"])
        printAudio(index++, audio, isFragmented);
    printCutShort(description);
}

} // namespace Tollerwyn::Host
