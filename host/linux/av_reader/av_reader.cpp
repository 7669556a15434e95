#include "host/linux/av_reader/av_reader.h"

#include "host/linux/av_reader/tracks.h"
#include "morvelt/implements.h"

#include <cctype>

namespace Tollerwyn::Host {

using namespace Video;

namespace {

struct FileType {
    std::string_view name;
    std::string_view extension;
    std::string_view description;
};

constexpr FileType kFileTypes[] = {{"Matroska", "mkv", "Matroska video"},
                                   {"AVI", "avi", "Audio Video Interleave"},
                                   {"MXF", "mxf", "Material Exchange Format"}};

class AVReader final : public Implements<IHostAVReader> {
public:
    Result open(IPluginParameterFactory* factory, const TextSpan* path, IMediaTrackList* videoTracks,
                IMediaTrackList* audioTracks) override
    {
        return guarded(Result::Failed, [&] {
            const Streams streams = indexFile(std::string(std::string_view(path->data, path->length)));
            for (const auto& stream : streams) {
                if (const auto params = stream->isVideo() ? describeVideoTrack(*factory, *stream) : nullptr) {
                    videoTracks->append(params.get());
                    video_.push_back(stream);
                }
            }
            const IndexedStream* picture = video_.empty() ? nullptr : video_.front().get();
            for (const auto& stream : streams) {
                if (const auto params = stream->isVideo() ? nullptr : describeAudioTrack(*factory, *stream, picture)) {
                    audioTracks->append(params.get());
                    audio_.push_back(stream);
                }
            }
            return video_.empty() && audio_.empty() ? Result::Failed : Result::Ok;
        });
    }

    Result prepare() override { return Result::Ok; }

    Result getVideoTrack(IHostVideoTrack** track, uint32_t index) override
    {
        *track = guarded<IHostVideoTrack*>(nullptr, [&] { return createVideoTrack(video_.at(index)).take(); });
        return *track ? Result::Ok : Result::Failed;
    }

    Result getAudioTrack(IHostAudioTrack** track, uint32_t index) override
    {
        *track = guarded<IHostAudioTrack*>(nullptr, [&] { return createAudioTrack(audio_.at(index)).take(); });
        return *track ? Result::Ok : Result::Failed;
    }

private:
    using Streams = std::vector<std::shared_ptr<const IndexedStream>>;

    Streams video_;
    Streams audio_;
};

class AVReaderPlugin final : public Implements<IAVReaderPlugin> {
public:
    Result getFileType(uint32_t index, uint32_t* flags, ITextReceiver* name, ITextReceiver* extension,
                       ITextReceiver* description) override
    {
        if (index >= std::size(kFileTypes))
            return Result::False;
        const auto tell = [](ITextReceiver* receiver, std::string_view text) {
            const TextSpan span{text.data(), text.size()};
            receiver->setText(&span);
        };
        tell(name, kFileTypes[index].name);
        tell(extension, kFileTypes[index].extension);
        tell(description, kFileTypes[index].description);
        *flags = 0;
        return Result::Ok;
    }

    Result accepts(const TextSpan*, const TextSpan* extension) override
    {
        return okIf(std::ranges::any_of(kFileTypes, [&](const FileType& type) {
            return std::ranges::equal(std::string_view(extension->data, extension->length), type.extension, {},
                                      [](unsigned char c) { return std::tolower(c); });
        }));
    }

    Result createReader(IHostAVReader** reader) override
    {
        *reader = guarded(IPtr<AVReader>(), makeObject<AVReader>).take();
        return *reader ? Result::Ok : Result::OutOfMemory;
    }
};

} // namespace

IPtr<IAVReaderPlugin> createAVReaderPlugin()
{
    return makeObject<AVReaderPlugin>();
}

} // namespace Tollerwyn::Host
