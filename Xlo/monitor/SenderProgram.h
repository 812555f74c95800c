// Where the sender program lives and when the library may start it.
#pragma once

#include <string>
#include <vector>

namespace xlo {

// The program's file name, beside the main executable.
constexpr char kSenderProgramName[] = "Xlo";

// The main executable's folder followed by kSenderProgramName.
std::string SenderProgramBesideExecutable();
// A regular, executable file owned by root or the current user that neither
// group nor others may write: a file anyone could replace must never run,
// least of all as root.
bool IsTrustedProgram(const std::string& path);
// program -n mailbox -s 65536 -p pid, one argument each.
std::vector<std::string> SenderArguments(const std::string& program, const std::string& mailbox, int processId);

}  // namespace xlo
