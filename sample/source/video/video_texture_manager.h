#pragma once

#include "base/lock.h"
#include "sample/source/video/texture_interfaces.h"

#include <functional>
#include <map>
#include <memory>

namespace Tollerwyn::Video {

class TextureSource;

/// Lock order: the manager's, then a source's, then a queue's. A stream's query does not take the manager's.
class VideoTextureManager final : public IVideoTextureManager {
public:
    static std::unique_ptr<IVideoTextureManager> create();
    VideoTextureManager();
    ~VideoTextureManager() override;

    IPtr<ITextureStream> getStream(uint64_t sourceId, uint64_t key) override;
    void setSource(uint64_t sourceId, IFrameSource* source, bool flush) override;
    bool removeSource(uint64_t sourceId) override;
    IPtr<ITextureStream> attachStream(uint64_t sourceId, uint64_t key, ITextureStreamOwner* owner) override;
    bool detachStream(uint64_t sourceId, uint64_t key) override;
    bool removeStreams(uint64_t key) override;
    void setRate(double framesPerSecond) override;
    void setOutputDelays(double minimumDelay, double maximumDelay, uint64_t key, double streamDelay) override;
    void flushSource(uint64_t sourceId) override;

private:
    class TextureStream;
    struct StreamId {
        uint64_t sourceId;
        uint64_t key;

        // NOLINTNEXTLINE(modernize-use-nullptr): Clang-Tidy 14 takes the 0 of the defaulted comparison for a pointer.
        friend auto operator<=>(const StreamId&, const StreamId&) = default;
    };

    /// Answers whether there was any.
    bool detachWhere(const std::function<bool(const StreamId&)>& matches);

    FLock lock_;
    std::map<uint64_t, std::shared_ptr<TextureSource>> sources_;
    std::map<StreamId, IPtr<TextureStream>> streams_;
    double rate_ = 30.0;
};

} // namespace Tollerwyn::Video
