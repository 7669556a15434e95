#include "host/console.h"

#include "platform/text.h"

#include <csignal>

#include <windows.h>

#include <shellapi.h>

namespace Tollerwyn::Host {

std::vector<std::string> setUpConsole(int, char**)
{
    SetConsoleOutputCP(CP_UTF8);
    // What main() receives is in the ANSI code page, which lacks most characters.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Platform::wideToUtf8(reinterpret_cast<const char16_t*>(wide[i])));
    LocalFree(wide);
    return arguments;
}

std::span<const int> interruptSignals()
{
    static constexpr int kSignals[] = {SIGINT, SIGTERM};
    return kSignals;
}

bool isIgnored(int)
{
    // A program here does not inherit ignored signals, and the runtime cannot be asked without setting one.
    return false;
}

bool isStandardOutput(const std::filesystem::path&)
{
    // No name leads to it, as /dev/stdout does elsewhere.
    return false;
}

bool errorOutputIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

} // namespace Tollerwyn::Host
