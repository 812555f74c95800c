// Starts a program with administrator rights. The elevator ("pkexec", or the
// program named by the constructor or, unless the effective user is root,
// TOLVAREC_ELEVATOR, so tests can record what would run) gets the program's
// path followed by its arguments as an argument vector; no shell sees them.
// When the elevator ends with 126 or 127 (pkexec: not authorised, no
// authority) its keeper writes one line saying so to standard error.
#pragma once

#include <string>
#include <vector>

namespace authorization {

// The program that sets the display settings for the elevated program.
constexpr const char* kEnvProgram = "/usr/bin/env";

// "DISPLAY=..." and "XAUTHORITY=..." of this process; XAUTHORITY defaults to
// $HOME/.Xauthority, where the X server's cookie is without the variable.
// Empty when there is no display.
std::vector<std::string> DisplayAssignments();

enum class eElevateResult {
    Started,      // the elevator runs; whether the user agrees is its business
    BadProgram,   // empty path, a path that is not absolute, or one env would take for a setting
    StartFailed,  // the elevator could not be started
};

class CElevator {
public:
    // "": TOLVAREC_ELEVATOR when set and not empty and the effective user is
    // not root, else "pkexec".
    explicit CElevator(std::string elevator = std::string());

    // Starts the elevator with (program, args...) and returns without waiting
    // for it. A child of ours stays the elevator's parent until the elevator
    // ends, so the caller may end at once; it is reaped in the background.
    // error receives what went wrong when the result is not Started.
    eElevateResult Run(const std::string& program, const std::vector<std::string>& args,
                       std::string* error = nullptr) const;

    // Run for a program that opens windows: pkexec hands the program a fresh
    // environment, so the display settings of DisplayAssignments() reach it
    // through env: (kEnvProgram, "DISPLAY=...", "XAUTHORITY=...", program,
    // args...). Without a display this is Run.
    eElevateResult RunWithDisplay(const std::string& program, const std::vector<std::string>& args,
                                  std::string* error = nullptr) const;

    const std::string& Elevator() const { return m_elevator; }

private:
    eElevateResult Start(const std::vector<std::string>& elevatorArgs, std::string* error) const;

    std::string m_elevator;
};

}  // namespace authorization
