/*
 * Works out the sender program's path and the argument list it is started with.
 */
#include "SenderProgram.h"

#include "XloPath.h"
#include "XloUtil.h"

namespace xlo {

std::string SenderProgramBesideExecutable()
{
    const std::string executable = ExecutablePath();
    // An empty path makes the trusted-file check refuse to start anything.
    if (executable.empty()) return std::string();
    return ExtractFolder(executable) + kSenderProgramName;
}

std::vector<std::string> SenderArguments(const std::string& program, int mailboxFd, int processId)
{
    return {program, "-d", DecimalText(static_cast<uint64_t>(mailboxFd)), "-s",
            "65536", "-p", DecimalText(static_cast<uint64_t>(processId))};
}

}  // namespace xlo
