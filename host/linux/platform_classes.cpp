#include "host/class_registry.h"
#include "host/linux/prores_codec.h"

namespace Tollerwyn::Host {

void addPlatformClasses(ClassRegistry& registry)
{
    registry.add(Video::IHostProResCodec::kCategory, Video::IHostProResCodec::kClassName, createProResCodec);
}

} // namespace Tollerwyn::Host
