#pragma once

#include "engine/source/module/services/task.h"
#include "engine/source/playback/frame_list.h"

namespace Tollerwyn::Test {

using Video::FrameList;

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
