#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace Tollerwyn::Test {

/// The top of the repository.
std::filesystem::path sourceDirectory();
/// The folder of this build; its bin/ holds the module and the host.
std::filesystem::path buildDirectory();

std::vector<uint8_t> readFile(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
/// The names of what a folder holds, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

/// A new, empty folder that is removed with its content.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace Tollerwyn::Test
