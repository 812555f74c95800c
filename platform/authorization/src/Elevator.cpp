#include "authorization/Elevator.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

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
    std::vector<std::string> words{m_elevator, program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    pid_t child = 0;
    const int failed = posix_spawnp(&child, m_elevator.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0) {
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
