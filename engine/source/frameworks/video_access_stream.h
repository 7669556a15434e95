#pragma once

#include "core/source/common/media_sample.h"
#include "morvelt/iptr.h"
#include "morvelt/media_attributes.h"

#include <vector>

namespace Tollerwyn::Video {

struct ITaskGroup;

/// One wanted frame and, once it is decoded, the frame itself.
struct SamplePackage {
    /// In display order; -1 for none.
    int64_t frameIndex = -1;
    IPtr<IMediaSample> frame;
};

/// The list of frames that a decode task group fills.
struct ISamplePackageContext : IUnknown {
    virtual std::vector<SamplePackage>& getPackages() = 0;
    virtual void setPackages(std::vector<SamplePackage> packages) = 0;
};

/// The decoding end of one video stream: its reader, a decoder and the filters after it.
struct IVideoAccessStream : IUnknown {
    static constexpr InterfaceId<IVideoAccessStream> iid{"22B2EDB3-DA59-4D99-952B-A724AA023D2E"};

    /// `attributes` say what the frames should be like. False when it failed or is open already.
    virtual Result open(IMediaAttributes* attributes) = 0;
    virtual Result close() = 0;
    virtual Result reconfigure(IMediaAttributes* attributes) = 0;
    /// Owned, or null. With `holdReader` the task keeps the reader locked between samples.
    virtual ITaskGroup* createDecodeTaskGroup(ISamplePackageContext* context, bool holdReader) const = 0;
    /// Changes with every open and reconfigure, so that frames decoded before can be told apart.
    virtual uint32_t getSerial() = 0;
};

} // namespace Tollerwyn::Video
