#pragma once

#include "engine/source/frameworks/video_access_stream.h"
#include "engine/source/module/services/task.h"

namespace Tollerwyn::Test {

/// A request for some frames, and afterwards the answer.
class FrameList final : public Implements<Video::ISamplePackageContext> {
public:
    explicit FrameList(const std::vector<int64_t>& frameIndices)
    {
        for (const int64_t index : frameIndices)
            packages.push_back({index, nullptr});
    }

    std::vector<Video::SamplePackage>& getPackages() override { return packages; }
    void setPackages(std::vector<Video::SamplePackage> list) override { packages = std::move(list); }

    std::vector<Video::SamplePackage> packages;
};

/// Runs one decode task group. The result has an entry for each index, which is null if the frame did not arrive.
inline std::vector<IPtr<Video::IMediaSample>> decodeFrames(Video::IVideoAccessStream& stream,
                                                           const std::vector<int64_t>& frameIndices)
{
    const auto list = makeObject<FrameList>(frameIndices);
    Video::TaskControl control;
    if (const auto group = adopt(stream.createDecodeTaskGroup(list.get(), true)))
        group->execute(&control);
    std::vector<IPtr<Video::IMediaSample>> frames;
    for (Video::SamplePackage& package : list->packages)
        frames.push_back(std::move(package.frame));
    return frames;
}

} // namespace Tollerwyn::Test
