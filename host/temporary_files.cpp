/*
 * Names temporaries after the process that writes them, and clears a folder of those left behind.
 * The name is only a first filter: writerOf reads the process back out of it, and isAbandoned then
 * decides about the file.
 */
#include "host/temporary_files.h"

#include <mutex>
#include <random>
#include <set>

namespace Tollerwyn::Host {

namespace {

constexpr std::string_view kPrefix = ".morvelt-";

/// Reads the digits at the start of the text and takes them away; nothing if there are none, or too many.
std::optional<int64_t> takeNumber(std::string_view& text)
{
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so the sum cannot overflow.
    constexpr size_t kMostDigits = 18;
    // Text that is digits to its end gives npos, which the minimum turns into its length.
    const size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    if (digits == 0 || digits > kMostDigits)
        return std::nullopt;
    int64_t number = 0;
    for (const char digit : text.substr(0, digits))
        number = 10 * number + (digit - '0');
    text.remove_prefix(digits);
    return number;
}

} // namespace

std::string temporaryName(std::string_view extension)
{
    return std::string(kPrefix) + std::to_string(thisProcess()) + "-" + std::to_string(std::random_device{}()) +
           std::string(extension);
}

std::optional<int64_t> writerOf(const std::string& name)
{
    std::string_view text = name;
    if (!text.starts_with(kPrefix))
        return std::nullopt;
    text.remove_prefix(kPrefix.size());
    const std::optional<int64_t> process = takeNumber(text);
    if (!process || !text.starts_with('-'))
        return std::nullopt;
    text.remove_prefix(1);
    // ".morvelt-812-77.png" answers 812; ".morvelt-812-77x" answers nothing, since only an
    // extension may follow the second number.
    if (!takeNumber(text) || !(text.empty() || text.starts_with('.')))
        return std::nullopt;
    return process;
}

void removeAbandonedTemporaries(const std::filesystem::path& folder)
{
    static std::mutex lock;
    static std::set<std::filesystem::path> cleared;
    const std::filesystem::path place = folder.empty() ? "." : folder;
    {
        const std::lock_guard guard(lock);
        // The folder is noted before the scan, which runs outside the lock: a second caller
        // returns at once, perhaps while the first is still removing.
        if (!cleared.insert(place).second)
            return;
    }
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(place, error); !error && entry != end(entry);
         entry.increment(error)) {
        const std::optional<int64_t> process = writerOf(entry->path().filename().string());
        std::error_code ignored;
        if (process && *process != thisProcess() && entry->is_regular_file(ignored) && !entry->is_symlink(ignored) &&
            isAbandoned(entry->path(), *process))
            std::filesystem::remove(entry->path(), ignored);
    }
}

} // namespace Tollerwyn::Host
