#include "TarskBased/TarskBasedProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskTime.h"

namespace TarskBased {

namespace {

constexpr unsigned kSignalledExitCode = 0xFFFFFFFFu;
constexpr int kExecFailedStatus = 254;  // -2 as an exit status
constexpr unsigned kPollMs = 10;

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(char* const* argv, bool startSuspended, bool background)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (background) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGHUP, &ignore, nullptr);
    }
    if (startSuspended) raise(SIGSTOP);
    execv(argv[0], argv);
    _exit(kExecFailedStatus);
}

}  // namespace

CTarskBasedProcess::CTarskBasedProcess(const std::string& commandLine) : m_commandLine(commandLine)
{
}

CTarskBasedProcess::~CTarskBasedProcess()
{
    if (!m_launcher.joinable()) return;
    if (!m_waitWhenDestruct) m_abandoned = true;
    m_launcher.join();
}

bool CTarskBasedProcess::Run(bool startSuspended)
{
    return Start(startSuspended, false);
}

bool CTarskBasedProcess::RunBackgroundly(bool startSuspended)
{
    return Start(startSuspended, true);
}

bool CTarskBasedProcess::Start(bool startSuspended, bool background)
{
    if (m_launcher.joinable()) {
        if (m_launcherRunning) TARSK_THROW(kErrProcessState, "The process has run already");
        m_launcher.join();
    }
    m_processId = 0;
    std::vector<std::string> args;
    if (parse_cmd_line(m_commandLine, args) == 0 || args[0].empty() || args[0][0] != '/') return false;
    m_startSuspended = startSuspended;
    m_background = background;
    {
        std::lock_guard<std::mutex> lock(m_reapLock);
        m_reaped = false;
    }
    m_processId = -1;
    m_launcherRunning = true;
    try {
        m_launcher = std::thread(&CTarskBasedProcess::Launch, this, std::move(args));
    } catch (const std::system_error&) {
        m_launcherRunning = false;
        m_processId = 0;
        return false;
    }
    while (m_processId == -1) TarskBased_Sleep(kPollMs);
    return m_processId != 0;
}

void CTarskBasedProcess::Launch(std::vector<std::string> args)
{
    // Built before the fork: the child may not allocate.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) ExecChild(argv.data(), m_startSuspended, m_background);
    if (pid < 0) {
        m_launcherRunning = false;
        m_processId = 0;
        return;
    }
    m_processId = pid;
    WatchChild(pid);
}

void CTarskBasedProcess::WatchChild(pid_t pid)
{
    while (!m_abandoned) {
        {
            std::lock_guard<std::mutex> lock(m_reapLock);
            int status = 0;
            pid_t result = waitpid(pid, &status, WNOHANG);
            if (result == pid || (result < 0 && errno != EINTR)) {
                m_reaped = true;
                bool exited = result == pid && WIFEXITED(status);
                m_exitCode = exited ? static_cast<unsigned>(WEXITSTATUS(status)) : kSignalledExitCode;
                m_launcherRunning = false;
                return;
            }
        }
        TarskBased_Sleep(kPollMs);
    }
}

int CTarskBasedProcess::SendSignal(int signal)
{
    std::lock_guard<std::mutex> lock(m_reapLock);
    int pid = m_processId;
    if (m_reaped || pid <= 0) {
        errno = ESRCH;
        return -1;
    }
    return kill(pid, signal);
}

void CTarskBasedProcess::CheckStarted() const
{
    if (m_processId == 0) TARSK_THROW(kErrProcessState, "The process has not run");
}

int CTarskBasedProcess::Suspend()
{
    CheckStarted();
    return SendSignal(SIGSTOP);
}

int CTarskBasedProcess::Resume()
{
    CheckStarted();
    return SendSignal(SIGCONT);
}

bool CTarskBasedProcess::Wait(unsigned ms)
{
    CheckStarted();
    if (ms == kTarskInfinite) {
        while (m_launcherRunning) TarskBased_Sleep(kPollMs);
        return true;
    }
    for (unsigned elapsed = 0; elapsed < ms && m_launcherRunning; elapsed += kPollMs) {
        TarskBased_Sleep(kPollMs);
    }
    return !m_launcherRunning;
}

bool CTarskBasedProcess::Terminate(unsigned code)
{
    CheckStarted();
    // A child that has ended already keeps the code it ended with.
    if (SendSignal(SIGKILL) != 0) return false;
    if (m_launcher.joinable()) m_launcher.join();
    m_exitCode = code;  // replaces the code the launcher stored for the killed child
    return true;
}

bool CTarskBasedProcess::GetExitCode(unsigned& code)
{
    CheckStarted();
    if (m_launcherRunning) return false;
    code = m_exitCode;
    return true;
}

int parse_cmd_line(const std::string& line, std::vector<std::string>& args)
{
    enum class eState { Normal, Quoted, Escaped };
    args.clear();
    std::string current;
    eState state = eState::Normal;
    eState beforeEscape = eState::Normal;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        switch (state) {
        case eState::Normal:
            if (c == ' ') {
                if (!current.empty()) args.push_back(current);
                current.clear();
            } else if (c == '"' && current.empty()) {
                state = eState::Quoted;
            } else if (c == '\\') {
                beforeEscape = eState::Normal;
                state = eState::Escaped;
            } else {
                current += c;
            }
            break;
        case eState::Quoted:
            if (c == '\\') {
                beforeEscape = eState::Quoted;
                state = eState::Escaped;
            } else if (c == '"' && (i + 1 == line.size() || line[i + 1] == ' ')) {
                args.push_back(current);  // kept even when empty
                current.clear();
                state = eState::Normal;
            } else {
                current += c;
            }
            break;
        case eState::Escaped:
            if (c != '\\' && c != '"') current += '\\';
            current += c;
            state = beforeEscape;
            break;
        }
    }
    if (state == eState::Escaped) current += '\\';
    if (!current.empty()) args.push_back(current);
    return static_cast<int>(args.size());
}

}  // namespace TarskBased
