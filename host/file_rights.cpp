#include "host/file_rights.h"

#include <cctype>
#include <cerrno>

namespace Tollerwyn::Host {

std::string reasonOf(const std::error_code& error)
{
    // The system's words for a path speak of directories; the host's messages speak of folders.
    if (error == std::errc::not_a_directory)
        return "not a folder";
    if (error == std::errc::is_a_directory)
        return "it is a folder";
    std::string reason = error.message();
    if (!reason.empty())
        reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    return reason;
}

std::string reasonOfErrno()
{
    const int error = errno;
    return error == 0 ? std::string() : reasonOf({error, std::generic_category()});
}

} // namespace Tollerwyn::Host
