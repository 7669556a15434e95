// Opens the input as a movie, and reads all that it claims to hold.

#include "engine/source/codecs/mp4/mp4_reader_framework.h"
#include "engine/source/frameworks/audio/audio_access_stream.h"
#include "tests/support/media_file.h"
#include "tests/support/read_everything.h"

#include <sys/mman.h>
#include <unistd.h>

using namespace Tollerwyn;
using namespace Tollerwyn::Video;

namespace {

/// Tables may name the same bytes again and again; that is slow, but no fault.
constexpr int64_t kReadsPerTrack = 200;

/// No decoders are registered here, so this reaches PCM only.
void readSound(IAudioAccessStream& stream)
{
    constexpr int32_t kFrames = 3;
    const auto source = adopt(query<IAudioSampleSourceFactory>(&stream)->createSampleSource(false));
    if (!source || stream.getFrameSize() > 4096)
        return;
    std::vector<uint8_t> buffer(kFrames * stream.getFrameSize());
    for (const int64_t start : {int64_t{0}, stream.getFrameCount() / 2, stream.getFrameCount() - 1}) {
        source->setPosition(start);
        for (int reads = 0; reads < kReadsPerTrack && source->read(kFrames, buffer.data()) > 0; ++reads) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int descriptor = memfd_create("movie", 0);
    if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size))
        abort();

    const auto file = makeObject<Test::MediaFile>("/proc/self/fd/" + std::to_string(descriptor));
    const auto handle = adopt(makeObject<Mp4ReaderFramework>()->createReader(nullptr, file.get()));
    if (const auto reader = adopt(handle->getReader())) {
        Test::readEverything(*reader, kReadsPerTrack);
        if (const auto stream = createAudioAccessStream(file.get(), handle.get(), 0))
            readSound(*stream);
    }
    return 0;
}
