#include "authorization/Elevator.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Core/ProgramStart.h"

namespace authorization {

namespace {

constexpr const char* kDefaultElevator = "pkexec";

// pkexec's own failures, which nobody waits for once the caller has ended.
const std::vector<std::pair<int, std::string>> kElevatorNotes = {
    {126, "administrator rights were not granted: not authorised (pkexec status 126)\n"},
    {127, "administrator rights were not granted: no polkit authority or not authorised (pkexec status 127)\n"},
};

// As root the variable would let whoever set it (sudo -E) run a program of
// their choice as root.
std::string ChooseElevator(std::string given)
{
    if (!given.empty()) return given;
    const char* fromEnvironment = geteuid() != 0 ? std::getenv("TOLVAREC_ELEVATOR") : nullptr;
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    return kDefaultElevator;
}

void SetError(std::string* error, const std::string& text)
{
    if (error) *error = text;
}

std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// pkexec refuses relative paths too; a relative path would also depend on
// the current folder of a process about to gain rights.
bool IsAbsolute(const std::string& program, std::string* error)
{
    if (!program.empty() && program[0] == '/') return true;
    SetError(error, "program path \"" + program + "\" is not absolute");
    return false;
}

}  // namespace

CElevator::CElevator(std::string elevator) : m_elevator(ChooseElevator(std::move(elevator))) {}

std::vector<std::string> DisplayAssignments()
{
    const std::string display = EnvironmentValue("DISPLAY");
    if (display.empty()) return {};
    std::string authority = EnvironmentValue("XAUTHORITY");
    const std::string home = EnvironmentValue("HOME");
    if (authority.empty() && !home.empty()) authority = home + "/.Xauthority";
    std::vector<std::string> assignments = {"DISPLAY=" + display};
    if (!authority.empty()) assignments.push_back("XAUTHORITY=" + authority);
    return assignments;
}

eElevateResult CElevator::Run(const std::string& program, const std::vector<std::string>& args,
                              std::string* error) const
{
    if (!IsAbsolute(program, error)) return eElevateResult::BadProgram;
    std::vector<std::string> elevatorArgs = {m_elevator, program};
    elevatorArgs.insert(elevatorArgs.end(), args.begin(), args.end());
    return Start(elevatorArgs, error);
}

eElevateResult CElevator::RunWithDisplay(const std::string& program, const std::vector<std::string>& args,
                                         std::string* error) const
{
    const std::vector<std::string> assignments = DisplayAssignments();
    if (assignments.empty()) return Run(program, args, error);
    if (!IsAbsolute(program, error)) return eElevateResult::BadProgram;
    // env takes every leading argument with a "=" for a setting.
    if (program.find('=') != std::string::npos) {
        SetError(error, "program path \"" + program + "\" holds a \"=\"");
        return eElevateResult::BadProgram;
    }
    std::vector<std::string> elevatorArgs = {m_elevator, kEnvProgram};
    elevatorArgs.insert(elevatorArgs.end(), assignments.begin(), assignments.end());
    elevatorArgs.push_back(program);
    elevatorArgs.insert(elevatorArgs.end(), args.begin(), args.end());
    return Start(elevatorArgs, error);
}

eElevateResult CElevator::Start(const std::vector<std::string>& elevatorArgs, std::string* error) const
{
    BaseCore::tagProgramStart start;
    start.path = BaseCore::FindProgram(m_elevator, BaseCore::ProgramSearchPath());
    start.args = elevatorArgs;
    // pkexec asks its parent's rights and refuses to serve once that parent
    // has gone; the caller is free to end before the prompt is answered.
    start.keepParent = true;
    start.keeperNotes = kElevatorNotes;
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
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return eElevateResult::Started;
}

}  // namespace authorization
