#include "host/class_registry.h"
#include "host/linux/av_reader/av_reader.h"
#include "host/linux/prores_codec.h"
#include "host/linux/video_decoder.h"

extern "C" {
#include <libavutil/log.h>
}

namespace Tollerwyn::Host {

void addPlatformClasses(ClassRegistry& registry)
{
    // The demuxers would print their complaints between the host's own messages.
    av_log_set_level(AV_LOG_QUIET);
    registry.add(Video::IHostProResCodec::kCategory, Video::IHostProResCodec::kClassName, createProResCodec);
    registry.add(Video::IAVReaderPlugin::kCategory, "LibavReader", createAVReaderPlugin);
    registry.add(Video::IVideoDecoderPlugin::kCategory, "LibavVideoDecoder", createVideoDecoderPlugin);
}

} // namespace Tollerwyn::Host
