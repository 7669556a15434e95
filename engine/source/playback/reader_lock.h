#pragma once

#include "engine/source/frameworks/media_reader.h"

namespace Tollerwyn::Video {

/// Holds a stream's reader for the calling thread while it lives.
class ReaderLock {
public:
    explicit ReaderLock(IVideoStreamReader& reader) : reader_(reader) { reader_.lockReader(true); }
    ReaderLock(const ReaderLock&) = delete;
    ReaderLock& operator=(const ReaderLock&) = delete;
    ~ReaderLock() { reader_.lockReader(false); }

private:
    IVideoStreamReader& reader_;
};

} // namespace Tollerwyn::Video
