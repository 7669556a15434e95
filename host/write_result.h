#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace Tollerwyn::Host {

/// The steps of putting a finished file where it goes, each of which may fail.
enum class WriteStep {
    None,
    /// The finished bytes could not be read from where they were made.
    ReadingBack,
    /// The target could not be opened or looked at.
    Opening,
    /// The target's old bytes could not be set aside, so it was left as it was.
    KeepingOldBytes,
    /// There was no room for the new bytes, so the target was left as it was.
    MakingRoom,
    Writing,
    /// The target's length could not be set to that of the new bytes.
    SettingLength,
    Closing,
    /// The picture could not be made into the bytes of its file.
    Encoding,
    /// The finished file could not take its name.
    Naming,
};

/// What became of a write: done, or the step that failed with the system's reason. A failure after the target was
/// touched also says whether its old bytes were put back.
class WriteResult {
public:
    /// Done.
    WriteResult() = default;
    static WriteResult failed(WriteStep step, std::error_code error = {}) { return WriteResult(step, error); }

    bool isDone() const { return step_ == WriteStep::None; }
    explicit operator bool() const { return isDone(); }
    WriteStep step() const { return step_; }
    /// The system's error; empty where the step failed without one, as an encoding may.
    const std::error_code& error() const { return error_; }

    /// Records that the old bytes could not be put back after the failure, and why.
    void setRestoreFailure(std::error_code error) { restoreError_ = error; }
    const std::error_code& restoreError() const { return restoreError_; }

    /// The end of a message, such as "no space left on device"; empty when done.
    std::string reason() const;

private:
    WriteResult(WriteStep step, std::error_code error) : step_(step), error_(error) {}

    WriteStep step_ = WriteStep::None;
    std::error_code error_;
    std::error_code restoreError_;
};

/// A failed write, as thrown: its message names the file, and it keeps the system's error for a caller that would
/// tell one cause from another, such as a size limit from a full disk.
class WriteError : public std::runtime_error {
public:
    WriteError(const std::string& message, std::error_code error) : std::runtime_error(message), error_(error) {}
    const std::error_code& error() const { return error_; }

private:
    std::error_code error_;
};

} // namespace Tollerwyn::Host
