/*
 * Finds the main program in the launcher's folder and checks that it is a regular file this user
 * may execute. It then passes the installed path and the elevation marker as arguments, starting
 * the program directly when the effective user is root and through the elevator with the user's
 * display otherwise. Each failure writes one line to errors and returns 1.
 */
#include "CMainProgramLaunch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "Core/PathText.h"
#include "Core/ProgramStart.h"
#include "authorization/Elevator.h"

namespace {

constexpr int kLaunchFailed = 1;

bool IsRunnableFile(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a regular executable file passes; access checks execute
    // permission for the real user.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

CMainProgramLaunch::CMainProgramLaunch(std::string ownPath, std::string installedPath)
    : m_ownPath(std::move(ownPath)), m_installedPath(std::move(installedPath))
{
}

std::string CMainProgramLaunch::MainProgram() const
{
    if (m_ownPath.empty()) return std::string();
    return BaseCore::FolderOf(m_ownPath) + kMainProgramName;
}

int CMainProgramLaunch::Run(std::ostream& errors) const
{
    const std::string program = MainProgram();
    if (program.empty()) {
        errors << "launcher: cannot read the launcher's own path\n";
        return kLaunchFailed;
    }
    if (!IsRunnableFile(program)) {
        errors << "launcher: the main program \"" << program << "\" is missing or cannot run\n";
        return kLaunchFailed;
    }
    // The effective user ID decides, so a set-user-ID root launcher also starts the program
    // directly.
    return geteuid() == 0 ? StartDirectly(program, errors) : StartElevated(program, errors);
}

int CMainProgramLaunch::StartElevated(const std::string& program, std::ostream& errors) const
{
    // The main program opens windows, so it gets this user's display.
    std::string error;
    const authorization::CElevator elevator;
    if (elevator.RunWithDisplay(program, {m_installedPath, kAuthorMarker}, &error) !=
        authorization::eElevateResult::Started) {
        errors << "launcher: cannot ask for administrator rights: " << error << "\n";
        return kLaunchFailed;
    }
    return 0;
}

// Root has the rights already, and a machine without a polkit daemon could
// not grant them: the program starts with this environment, display included.
int CMainProgramLaunch::StartDirectly(const std::string& program, std::ostream& errors) const
{
    BaseCore::tagProgramStart start;
    start.path = program;
    // The first argument repeats the path by argv[0] convention, so the program sees the installed
    // path and the marker as its first two real arguments.
    start.args = {program, m_installedPath, kAuthorMarker};
    if (BaseCore::StartProgram(start) < 0) {
        // errno is read right after the failed start, before another call can change it.
        errors << "launcher: cannot start \"" << program << "\": " << std::strerror(errno) << "\n";
        return kLaunchFailed;
    }
    return 0;
}
