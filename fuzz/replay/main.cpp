// Runs a fuzz target once on each file it is given, or on each file in a folder it is given, with no fuzzing engine.
// Built with the tests, so that every test run feeds each target its first inputs and the inputs that once failed.

#include "tests/support/files.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::filesystem::path& file)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = Tollerwyn::Test::readFile(file);
    } catch (const std::exception&) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        std::exit(1);
    }
    // A fault shows as a crash, or as a sanitizer's report; this line says which input it was.
    std::fprintf(stderr, "%s (%zu bytes)\n", file.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    int inputs = 0;
    for (int index = 1; index < argc; ++index) {
        const std::filesystem::path path = argv[index];
        if (!std::filesystem::is_directory(path)) {
            run(path);
            ++inputs;
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        std::ranges::sort(files);
        for (const auto& file : files)
            run(file);
        inputs += static_cast<int>(files.size());
    }
    std::fprintf(stderr, "%d inputs\n", inputs);
    // An empty run would prove nothing.
    return inputs > 0 ? 0 : 1;
}
