/*
 * Hands a frame from filter to filter, releasing each intermediate result once the next is made; a
 * null ends the run.
 */
#include "graphics/filter/filter_chain.h"

namespace Tollerwyn::Video {

IMediaSample* ImageFilterChain::process(IMediaSample* frame)
{
    IPtr<IMediaSample> current(frame);
    for (const IPtr<IImageFilter>& filter : filters_) {
        if (!current)
            break;
        current = adopt(filter->process(current.get()));
    }
    return current.take();
}

} // namespace Tollerwyn::Video
