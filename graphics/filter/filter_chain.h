#pragma once

#include "graphics/filter/image_filter.h"
#include "morvelt/implements.h"

#include <vector>

namespace Tollerwyn::Video {

/// Filters that run one after the other. Without any, it answers its input.
class ImageFilterChain final : public Implements<IImageFilter> {
public:
    void addFilter(IPtr<IImageFilter> filter) { filters_.push_back(std::move(filter)); }
    bool isEmpty() const { return filters_.empty(); }

    IMediaSample* process(IMediaSample* frame) override;
    IMediaAttributes* getOutputAttributes() override { return nullptr; }

private:
    std::vector<IPtr<IImageFilter>> filters_;
};

} // namespace Tollerwyn::Video
