#include "host/class_registry.h"

namespace Tollerwyn::Host {

// The plug-ins of the Linux host are made of libavcodec, which the Windows build does not have.
void addPlatformClasses(ClassRegistry&) {}

} // namespace Tollerwyn::Host
