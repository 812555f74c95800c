#include "VelmoraBasedProcess.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "VelmoraBasedCheck.h"
#include "VelmoraBasedString.h"
#include "VelmoraBasedSystem.h"

namespace VelmoraBased {

namespace {

// The status of a child whose program could not be started (-2 as a byte).
constexpr int kCannotStart = 254;
// Used when "PATH" is not set.
constexpr char kDefaultSearchPath[] = "/bin:/usr/bin";

std::string CheckedCopy(const char* commandLine)
{
    VELMORA_CHECK(commandLine);
    return commandLine;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file to execute for the first argument; "" when there is none we may run.
std::string ResolveProgram(const std::string& name)
{
    bool root = geteuid() == 0;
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

// Runs in the forked child of a threaded process: async-signal-safe calls only.
[[noreturn]] void ExecChild(const char* program, char* const* argv, bool background, bool startSuspended)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (program) {
        if (background) signal(SIGHUP, SIG_IGN);
        if (startSuspended) raise(SIGSTOP);
        execv(program, argv);
    }
    _exit(kCannotStart);
}

}  // namespace

CVelmoraBasedProcess::CVelmoraBasedProcess(const char* commandLine) : m_commandLine(CheckedCopy(commandLine))
{
}

CVelmoraBasedProcess::~CVelmoraBasedProcess()
{
    if (!m_hasLauncher) return;
    if (!m_waitWhenDestruct) m_abandon = true;
    JoinLauncher();
}

bool CVelmoraBasedProcess::Run(bool startSuspended)
{
    return Start(startSuspended, false);
}

bool CVelmoraBasedProcess::RunBackgroundly(bool startSuspended)
{
    return Start(startSuspended, true);
}

bool CVelmoraBasedProcess::Start(bool startSuspended, bool background)
{
    if (m_watching) return false;
    JoinLauncher();  // one that watched an earlier child
    m_startSuspended = startSuspended;
    m_background = background;
    parse_cmd_line(m_commandLine.c_str(), m_args);
    m_program = m_args.empty() ? std::string() : ResolveProgram(m_args[0]);
    m_exitCode = 0;
    m_abandon = false;
    m_watching = true;
    m_pid = -1;
    if (pthread_create(&m_launcher, nullptr, &CVelmoraBasedProcess::LauncherProc, this) != 0) {
        m_watching = false;
        m_pid = 0;
        return false;
    }
    m_hasLauncher = true;
    while (m_pid == -1) velmora_sleep(10);
    if (m_pid != 0) return true;
    JoinLauncher();
    return false;
}

void* CVelmoraBasedProcess::LauncherProc(void* self)
{
    static_cast<CVelmoraBasedProcess*>(self)->Launch();
    return nullptr;
}

void CVelmoraBasedProcess::Launch()
{
    // Built before fork: the child of a threaded process must not allocate.
    std::vector<char*> argv;
    for (std::string& arg : m_args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    const char* program = m_program.empty() ? nullptr : m_program.c_str();

    pid_t pid = fork();
    if (pid == 0) ExecChild(program, argv.data(), m_background, m_startSuspended);
    if (pid < 0) {
        m_watching = false;
        m_pid = 0;
        return;
    }
    m_pid = pid;
    Watch(pid);
}

void CVelmoraBasedProcess::Watch(int pid)
{
    while (!m_abandon) {
        {
            std::lock_guard<std::mutex> lock(m_childLock);
            int status = 0;
            pid_t result = waitpid(pid, &status, WNOHANG);
            if (result < 0 && errno == EINTR) continue;
            if (result != 0) {
                // A child ended by a signal, like a failed query, reports -1.
                m_exitCode = (result == pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
                m_watching = false;
                return;
            }
        }
        velmora_sleep(10);
    }
}

int CVelmoraBasedProcess::Signal(int signal)
{
    std::lock_guard<std::mutex> lock(m_childLock);
    if (!m_watching) {
        errno = ESRCH;
        return -1;
    }
    return kill(m_pid, signal);
}

int CVelmoraBasedProcess::Suspend()
{
    RequireStarted();
    return Signal(SIGSTOP);
}

int CVelmoraBasedProcess::Resume()
{
    RequireStarted();
    return Signal(SIGCONT);
}

bool CVelmoraBasedProcess::Wait(unsigned ms)
{
    RequireStarted();
    if (ms == kVelmoraInfinite) {
        while (m_watching) velmora_sleep(10);
        return true;
    }
    for (uint64_t elapsed = 0; elapsed < ms && m_watching; elapsed += 10) velmora_sleep(10);
    return !m_watching;
}

bool CVelmoraBasedProcess::Terminate(unsigned code)
{
    RequireStarted();
    // A child that has ended already keeps the code it ended with.
    if (Signal(SIGKILL) != 0) return false;
    JoinLauncher();
    // The launcher stored -1 for the killed child.
    m_exitCode = static_cast<int>(code);
    return true;
}

bool CVelmoraBasedProcess::GetExitCode(unsigned& code)
{
    RequireStarted();
    if (m_watching) return false;
    code = static_cast<unsigned>(m_exitCode.load());
    return true;
}

void CVelmoraBasedProcess::JoinLauncher()
{
    if (!m_hasLauncher) return;
    pthread_join(m_launcher, nullptr);
    m_hasLauncher = false;
}

void CVelmoraBasedProcess::RequireStarted() const
{
    VELMORA_CHECK(m_pid != 0 && "The process has not run");
}

int parse_cmd_line(const char* line, std::vector<std::string>& args)
{
    args.clear();
    if (!line) return 0;
    enum class State { Normal, Quoted, Escaped };
    State state = State::Normal;
    State afterEscape = State::Normal;
    std::string current;
    for (const char* p = line; *p; ++p) {
        char c = *p;
        switch (state) {
        case State::Normal:
            if (c == ' ') {
                if (!current.empty()) args.push_back(std::move(current));
                current.clear();
            } else if (c == '"' && current.empty()) {
                state = State::Quoted;
            } else if (c == '\\') {
                afterEscape = State::Normal;
                state = State::Escaped;
            } else {
                current += c;
            }
            break;
        case State::Quoted:
            if (c == '\\') {
                afterEscape = State::Quoted;
                state = State::Escaped;
            } else if (c == '"' && (p[1] == ' ' || p[1] == 0)) {
                args.push_back(std::move(current));  // kept even when empty
                current.clear();
                state = State::Normal;
            } else {
                current += c;
            }
            break;
        case State::Escaped:
            if (c != '\\' && c != '"') current += '\\';
            current += c;
            state = afterEscape;
            break;
        }
    }
    if (state == State::Escaped) current += '\\';
    if (!current.empty()) args.push_back(std::move(current));
    return static_cast<int>(args.size());
}

}  // namespace VelmoraBased
