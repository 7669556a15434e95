/*
 * Gives tests their directories, whole-file reading and writing, and scratch folders. Failures to
 * read or write are thrown as exceptions, so that a test stops there instead of going on with
 * partial data.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace Tollerwyn::Test {

std::filesystem::path sourceDirectory()
{
    return MORVELT_SOURCE_DIR;
}

std::filesystem::path buildDirectory()
{
    return MORVELT_BINARY_DIR;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    // file_size throws for a missing file. If fewer bytes than this can be read, the read below
    // fails.
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

std::string readText(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}

void writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    std::ofstream file(path, std::ios::binary);
    // Flushing here brings out errors that the stream's destructor would swallow.
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())).flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order of directory iteration is unspecified.
    std::ranges::sort(names);
    return names;
}

TemporaryDirectory::TemporaryDirectory()
{
    const std::filesystem::path parent = buildDirectory() / "tmp";
    std::filesystem::create_directories(parent);
    std::random_device random;
    do
        path_ = parent / std::to_string(random());
    while (!std::filesystem::create_directory(path_));
}

TemporaryDirectory::~TemporaryDirectory()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace Tollerwyn::Test
