#pragma once

#include <string>
#include <string_view>

// Paths as text. Only '/' separates; the views point into the argument.

namespace Tollerwyn {

/// "D:", "D:/", "/D:/", "//server/", "/" or nothing.
std::string_view pathRootPrefix(std::string_view path);
/// The last component; empty for a path that is all root.
std::string_view pathFileName(std::string_view path);
/// From the last dot of the file name on, or empty.
std::string_view pathExtension(std::string_view path);
std::string_view pathExtensionWithoutDot(std::string_view path);

void toForwardSlashes(std::string& text);
std::string copyWithForwardSlashes(std::string text);

} // namespace Tollerwyn
