/*
 * Turns frame indices into packages with nothing in them yet, which the holder of the context can
 * fill in place or replace as a whole.
 */
#pragma once

#include "engine/source/frameworks/video_access_stream.h"
#include "morvelt/implements.h"

namespace Tollerwyn::Video {

/// A request for some frames, and afterwards the answer.
class FrameList final : public Implements<ISamplePackageContext> {
public:
    explicit FrameList(const std::vector<int64_t>& frameIndices)
    {
        // Order and duplicates are kept: {5, 5, 2} gives three packages.
        for (const int64_t index : frameIndices)
            packages.push_back({index, nullptr});
    }

    std::vector<SamplePackage>& getPackages() override { return packages; }
    void setPackages(std::vector<SamplePackage> list) override { packages = std::move(list); }

    std::vector<SamplePackage> packages;
};

} // namespace Tollerwyn::Video
