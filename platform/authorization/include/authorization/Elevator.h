// Starts a program with administrator rights. The elevator ("pkexec", or the
// program named by TOLVAREC_ELEVATOR or the constructor, so tests can record
// what would run) gets the program's path followed by its arguments as an
// argument vector; no shell sees them.
#pragma once

#include <string>
#include <vector>

namespace authorization {

enum class eElevateResult {
    Started,      // the elevator runs; whether the user agrees is its business
    BadProgram,   // empty path or a path that is not absolute
    StartFailed,  // the elevator could not be started
};

class CElevator {
public:
    // "": TOLVAREC_ELEVATOR when set and not empty, else "pkexec".
    explicit CElevator(std::string elevator = std::string());

    // Starts the elevator with (program, args...) and returns without waiting
    // for it; the child is reaped in the background. error receives what went
    // wrong when the result is not Started.
    eElevateResult Run(const std::string& program, const std::vector<std::string>& args,
                       std::string* error = nullptr) const;

    // Run for a program that opens windows. pkexec gives the program a
    // fresh environment without the user's display, so the elevator runs
    // "/usr/bin/env" with DisplayAssignments() in front of program and args.
    // Without a display this is Run. A program path holding "=" is refused
    // then, as env would take it for one more assignment.
    eElevateResult RunWindowed(const std::string& program, const std::vector<std::string>& args,
                               std::string* error = nullptr) const;

    const std::string& Elevator() const { return m_elevator; }

private:
    std::string m_elevator;
};

// The invoking user's X display as "NAME=value" texts: DISPLAY, then
// XAUTHORITY (by default the ".Xauthority" of HOME). Empty when DISPLAY is
// not set.
std::vector<std::string> DisplayAssignments();

}  // namespace authorization
