/*
 * Splits paths by text alone, without touching the file system. The root is recognised first, then
 * the file name, and the extension is cut from that.
 */
#include "base/path_text.h"

#include <algorithm>
#include <cctype>

namespace Tollerwyn {

std::string_view pathRootPrefix(std::string_view path)
{
    const size_t leadingSlash = path.starts_with('/') ? 1 : 0;
    // Three characters cover "D:/". A bare "D:" counts only at the end of the path, so "D:clip"
    // has no root.
    const std::string_view drive = path.substr(leadingSlash, 3);
    if (drive.size() >= 2 && std::isalpha(static_cast<unsigned char>(drive[0])) &&
        (drive.substr(1) == ":" || drive.substr(1) == ":/"))
        return path.substr(0, leadingSlash + drive.size());
    if (path.size() >= 4 && path.starts_with("//")) {
        // Without a slash after the server, "//server" has only "/" as its root.
        if (const size_t serverEnd = path.find('/', 2); serverEnd != std::string_view::npos)
            return path.substr(0, serverEnd + 1);
    }
    return path.substr(0, leadingSlash);
}

std::string_view pathFileName(std::string_view path)
{
    // Otherwise "D:" would be taken for a file name.
    if (pathRootPrefix(path).size() == path.size())
        return {};
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view pathExtension(std::string_view path)
{
    const std::string_view name = pathFileName(path);
    const size_t dot = name.rfind('.');
    if (name == "." || name == ".." || dot == std::string_view::npos)
        return {};
    // "a.tar.gz" gives ".gz", "clip." gives "." and ".profile" gives all of itself.
    return name.substr(dot);
}

std::string_view pathExtensionWithoutDot(std::string_view path)
{
    const std::string_view extension = pathExtension(path);
    // substr(1) throws on an empty view.
    return extension.empty() ? extension : extension.substr(1);
}

void toForwardSlashes(std::string& text)
{
    std::ranges::replace(text, '\\', '/');
}

std::string copyWithForwardSlashes(std::string text)
{
    toForwardSlashes(text);
    return text;
}

} // namespace Tollerwyn
