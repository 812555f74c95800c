#include "SenderProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include "XloPath.h"
#include "XloUtil.h"

namespace xlo {

std::string SenderProgramBesideExecutable()
{
    const std::string executable = ExecutablePath();
    if (executable.empty()) return std::string();
    return ExtractFolder(executable) + kSenderProgramName;
}

bool IsTrustedProgram(const std::string& path)
{
    struct stat info {};
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0) return false;
    if (info.st_uid != 0 && info.st_uid != geteuid()) return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::vector<std::string> SenderArguments(const std::string& program, const std::string& mailbox, int processId)
{
    return {program, "-n", mailbox, "-s", "65536", "-p", DecimalText(static_cast<uint64_t>(processId))};
}

}  // namespace xlo
