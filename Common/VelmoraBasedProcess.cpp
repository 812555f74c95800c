/*
 * Runs a command line as a child process without a shell. Start cuts the line into arguments,
 * resolves the first one to an executable path and hands both to BaseCore::CChildProcess, which
 * holds the child. The control methods forward to that object after RequireStarted has checked
 * that a process id exists, so they are meant to follow a successful Run or RunBackgroundly.
 */
#include "VelmoraBasedProcess.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Core/CommandLine.h"
#include "VelmoraBasedCheck.h"
#include "VelmoraBasedString.h"

namespace VelmoraBased {

namespace {

// Used when "PATH" is not set.
constexpr char kDefaultSearchPath[] = "/bin:/usr/bin";

// A function, so that the null check runs inside the member initializer before m_commandLine is
// built from the pointer.
std::string CheckedCopy(const char* commandLine)
{
    VELMORA_CHECK(commandLine);
    return commandLine;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    // S_ISREG rules out folders, whose execute bit only grants search permission.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file to execute for the first argument; "" when there is none we may run.
std::string ResolveProgram(const std::string& name)
{
    bool root = geteuid() == 0;
    // A name with a slash is not searched; as root only an absolute one is accepted, so "./tool"
    // gives "" while "/usr/bin/tool" is kept.
    if (name.find('/') != std::string::npos) return (root && name[0] != '/') ? std::string() : name;
    if (root) return std::string();  // a search path is never trusted as root
    const char* path = std::getenv("PATH");
    for (const std::string& folder : str_split(path ? path : kDefaultSearchPath, ":")) {
        if (folder[0] != '/') continue;  // relative entries depend on the working folder
        std::string candidate = folder + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::string();
}

}  // namespace

CVelmoraBasedProcess::CVelmoraBasedProcess(const char* commandLine) : m_commandLine(CheckedCopy(commandLine)) {}

CVelmoraBasedProcess::~CVelmoraBasedProcess() = default;

bool CVelmoraBasedProcess::Run(bool startSuspended) { return Start(startSuspended, false); }

bool CVelmoraBasedProcess::RunBackgroundly(bool startSuspended) { return Start(startSuspended, true); }

bool CVelmoraBasedProcess::Start(bool startSuspended, bool background)
{
    // A child that is still being watched blocks a second start.
    if (m_child.IsRunning()) return false;
    std::vector<std::string> args;
    parse_cmd_line(m_commandLine.c_str(), args);
    // A program that cannot be found still gets a child, which ends with 254.
    std::string program = args.empty() ? std::string() : ResolveProgram(args[0]);
    return m_child.Start(program, std::move(args), startSuspended, background);
}

int CVelmoraBasedProcess::Suspend()
{
    RequireStarted();
    return m_child.Signal(SIGSTOP);
}

int CVelmoraBasedProcess::Resume()
{
    RequireStarted();
    return m_child.Signal(SIGCONT);
}

bool CVelmoraBasedProcess::Wait(unsigned ms)
{
    RequireStarted();
    return m_child.Wait(ms);
}

bool CVelmoraBasedProcess::Terminate(unsigned code)
{
    RequireStarted();
    return m_child.Terminate(code);
}

bool CVelmoraBasedProcess::GetExitCode(unsigned& code)
{
    RequireStarted();
    return m_child.GetExitCode(code);
}

void CVelmoraBasedProcess::RequireStarted() const
{
    VELMORA_CHECK(m_child.GetProcessId() != 0 && "The process has not run");
}

int parse_cmd_line(const char* line, std::vector<std::string>& args)
{
    return BaseCore::ParseCommandLine(line ? line : "", args);
}

}  // namespace VelmoraBased
