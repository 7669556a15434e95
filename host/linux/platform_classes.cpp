#include "host/class_registry.h"

namespace Tollerwyn::Host {

void addPlatformClasses(ClassRegistry&) {}

} // namespace Tollerwyn::Host
