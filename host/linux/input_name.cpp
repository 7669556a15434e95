#include "host/input_name.h"

#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Tollerwyn::Host {

InputName::InputName(const std::filesystem::path& path)
{
    try {
        text_ = path.u16string();
        return;
    } catch (const std::system_error&) {
        // Bytes that are not UTF-8.
    }
    // Opening a pipe must not wait for its writer. A file that cannot be opened is left without a name, and the host
    // finds out why.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ >= 0)
        text_ = std::filesystem::path("/proc/self/fd/" + std::to_string(descriptor_)).u16string();
}

InputName::~InputName()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

} // namespace Tollerwyn::Host
