#pragma once

#include <filesystem>
#include <string>

namespace Tollerwyn::Host {

/// The name by which the module opens an input: UTF-16. A name that UTF-16 cannot hold, as a Linux name may be bytes
/// that are not UTF-8, is replaced by one of the file itself, which is held open while this lives.
class InputName {
public:
    explicit InputName(const std::filesystem::path& path);
    ~InputName();
    InputName(const InputName&) = delete;
    InputName& operator=(const InputName&) = delete;

    const std::u16string& text() const { return text_; }
    /// Whether the text names the file held open, not the path.
    bool holdsTheFile() const { return descriptor_ >= 0; }

private:
    std::u16string text_;
    int descriptor_ = -1;
};

} // namespace Tollerwyn::Host
