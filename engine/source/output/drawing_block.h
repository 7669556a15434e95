#pragma once

#include "morvelt/host_graphics.h"

namespace Tollerwyn::Video {

/// Keeps changes to a target's clip, colours and transform to a scope.
class DrawingBlock {
public:
    explicit DrawingBlock(IHostDrawTarget& target) : target_(target) { target_.beginBlock(); }
    ~DrawingBlock() { target_.endBlock(); }
    DrawingBlock(const DrawingBlock&) = delete;
    DrawingBlock& operator=(const DrawingBlock&) = delete;

private:
    IHostDrawTarget& target_;
};

} // namespace Tollerwyn::Video
