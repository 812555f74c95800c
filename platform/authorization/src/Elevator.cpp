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

}  // namespace authorization
