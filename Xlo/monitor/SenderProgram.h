// Where the sender program lives and how the library starts it.
#pragma once

#include <string>
#include <vector>

namespace xlo {

// The program's file name, beside the main executable.
constexpr char kSenderProgramName[] = "Xlo";

// The main executable's folder followed by kSenderProgramName.
std::string SenderProgramBesideExecutable();
// program -d mailboxFd -s 65536 -p pid, one argument each: the mailbox is an
// open file the program inherits.
std::vector<std::string> SenderArguments(const std::string& program, int mailboxFd, int processId);

}  // namespace xlo
