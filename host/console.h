#pragma once

#include <string>
#include <vector>

namespace Tollerwyn::Host {

/// The program's arguments in UTF-8, without its name. It also has the console take UTF-8.
std::vector<std::string> setUpConsole(int argumentCount, char** arguments);
bool errorOutputIsTerminal();

/// From now on Ctrl-C sets a flag and no longer ends the program.
void catchInterrupt();
bool wasInterrupted();

/// A bar on the error output, if that is a terminal. It leaves no trace.
class ProgressBar {
public:
    ProgressBar() = default;
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    /// From 0 to 1.
    void show(double done);

private:
    int percent_ = -1;
};

} // namespace Tollerwyn::Host
