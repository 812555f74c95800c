#include "authorization/Elevator.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Core/ProgramStart.h"

namespace authorization {

namespace {

constexpr const char* kDefaultElevator = "pkexec";
// pkexec takes only absolute paths; env sets the variables, then runs the program.
constexpr const char* kEnvProgram = "/usr/bin/env";

std::string ChooseElevator(std::string given)
{
    if (!given.empty()) return given;
    const char* fromEnvironment = std::getenv("TOLVAREC_ELEVATOR");
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    return kDefaultElevator;
}

void SetError(std::string* error, const std::string& text)
{
    if (error) *error = text;
}

}  // namespace

CElevator::CElevator(std::string elevator) : m_elevator(ChooseElevator(std::move(elevator))) {}

eElevateResult CElevator::Run(const std::string& program, const std::vector<std::string>& args,
                              std::string* error) const
{
    // pkexec refuses relative paths too; a relative path would also depend on
    // the current folder of a process about to gain rights.
    if (program.empty() || program[0] != '/') {
        SetError(error, "program path \"" + program + "\" is not absolute");
        return eElevateResult::BadProgram;
    }
    BaseCore::tagProgramStart start;
    start.path = BaseCore::FindProgram(m_elevator, BaseCore::ProgramSearchPath());
    start.args = {m_elevator, program};
    start.args.insert(start.args.end(), args.begin(), args.end());
    const pid_t child = start.path.empty() ? -1 : BaseCore::StartProgram(start);
    if (child < 0) {
        const int failed = start.path.empty() ? ENOENT : errno;
        SetError(error, "cannot start \"" + m_elevator + "\": " + std::strerror(failed));
        return eElevateResult::StartFailed;
    }
    // The caller does not wait; the child must still not stay a zombie while
    // this process runs on.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return eElevateResult::Started;
}

eElevateResult CElevator::RunWindowed(const std::string& program, const std::vector<std::string>& args,
                                      std::string* error) const
{
    std::vector<std::string> envArgs = DisplayAssignments();
    if (envArgs.empty()) return Run(program, args, error);
    if (program.find('=') != std::string::npos) {
        SetError(error, "program path \"" + program + "\" holds \"=\"");
        return eElevateResult::BadProgram;
    }
    if (program.empty() || program[0] != '/') return Run(program, args, error);
    envArgs.push_back(program);
    envArgs.insert(envArgs.end(), args.begin(), args.end());
    return Run(kEnvProgram, envArgs, error);
}

std::vector<std::string> DisplayAssignments()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return {};
    std::vector<std::string> assignments{std::string("DISPLAY=") + display};
    const char* authority = std::getenv("XAUTHORITY");
    const char* home = std::getenv("HOME");
    if (authority != nullptr && *authority != '\0')
        assignments.push_back(std::string("XAUTHORITY=") + authority);
    else if (home != nullptr && *home != '\0')
        assignments.push_back(std::string("XAUTHORITY=") + home + "/.Xauthority");
    return assignments;
}

}  // namespace authorization
