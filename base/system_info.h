#pragma once

#include <cstdint>
#include <string>

namespace Tollerwyn {

struct SystemVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t patch = 0;
};

/// The machine the module runs on. Texts are UTF-8.
struct SystemInfo {
    std::string userName;
    std::string computerName;
    std::string platform = "Win64";
    std::string windowsName = "Windows";
    uint32_t platformKind = 2;
    SystemVersion version;
    std::string fullUserName;

    /// Built at the first call.
    static const SystemInfo& get();
};

/// How many processors there are.
struct ProcessorInfo {
    ProcessorInfo() { refresh(); }

    void refresh();
    /// Whether the process may run on that processor.
    bool isAvailable(int32_t index) const;

    uint32_t systemCount = 0;
    uint32_t availableCount = 0; ///< Those the process may run on; 0 if unknown.
};

} // namespace Tollerwyn
