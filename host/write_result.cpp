/*
 * Words the outcome of a write for the end of a message: a phrase for the failed step, the
 * system's reason, and a note if the old bytes could not be restored.
 */
#include "host/write_result.h"

#include "host/file_rights.h"

namespace Tollerwyn::Host {

namespace {

std::string stepReason(WriteStep step, const std::error_code& error)
{
    const std::string why = error ? reasonOf(error) : std::string();
    // With a reason of "access denied" this gives "the picture cannot be encoded: access denied";
    // without one, the phrase stands alone.
    const auto after = [&](const char* what) { return why.empty() ? std::string(what) : what + (": " + why); };
    switch (step) {
    case WriteStep::None:
        return {};
    case WriteStep::ReadingBack:
        return after("the finished file cannot be read back");
    case WriteStep::KeepingOldBytes:
        return after("its old bytes cannot be kept while the new are written");
    case WriteStep::Encoding:
        return after("the picture cannot be encoded");
    // These steps add no phrase of their own, so the system's reason speaks for them.
    case WriteStep::Opening:
    case WriteStep::MakingRoom:
    case WriteStep::Writing:
    case WriteStep::SettingLength:
    case WriteStep::Closing:
    case WriteStep::Naming:
        break;
    }
    return why.empty() ? "it failed" : why;
}

} // namespace

std::string WriteResult::reason() const
{
    std::string text = stepReason(step_, error_);
    if (restoreError_)
        text += "; its old bytes could not be put back: " + reasonOf(restoreError_);
    return text;
}

} // namespace Tollerwyn::Host
