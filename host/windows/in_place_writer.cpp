#include "host/in_place_writer.h"

#include <fstream>
#include <vector>

namespace Tollerwyn::Host {

// Windows has no pipes in its folders, and its devices open at once.
std::string writeInPlace(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::function<bool()>&)
{
    std::ifstream source(from, std::ios::binary);
    std::ofstream target(to, std::ios::binary);
    std::vector<char> buffer(size_t{1} << 16);
    while (target && source.read(buffer.data(), std::ssize(buffer)).gcount() > 0)
        target.write(buffer.data(), source.gcount());
    target.flush();
    return target && !source.bad() ? std::string() : "it cannot be written";
}

} // namespace Tollerwyn::Host
