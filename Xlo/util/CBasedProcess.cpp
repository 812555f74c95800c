#include "CBasedProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "CommandLine.h"
#include "XloUtil.h"

extern char** environ;

namespace xlo {

namespace {

// Spawn attributes, destroyed on every way out.
class CSpawnAttributes {
public:
    CSpawnAttributes() : m_ready(posix_spawnattr_init(&m_attributes) == 0) {}
    ~CSpawnAttributes()
    {
        if (m_ready) posix_spawnattr_destroy(&m_attributes);
    }
    CSpawnAttributes(const CSpawnAttributes&) = delete;
    CSpawnAttributes& operator=(const CSpawnAttributes&) = delete;

    bool IsReady() const { return m_ready; }
    posix_spawnattr_t* Get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
    bool m_ready;
};

}  // namespace

CBasedProcess::CBasedProcess(const std::string& command) : m_command(command) {}

CBasedProcess::CBasedProcess(std::vector<std::string> args) : m_args(std::move(args)) {}

CBasedProcess::~CBasedProcess()
{
    if (!m_hasWatcher) return;
    if (!m_waitWhenDestruct) m_abandoned = true;
    pthread_join(m_watcher, nullptr);
}

bool CBasedProcess::Run(bool startSuspended)
{
    if (m_watching) throw "The process has run already";
    if (m_hasWatcher) {  // an earlier child has ended; its watcher is done
        pthread_join(m_watcher, nullptr);
        m_hasWatcher = false;
    }
    m_startSuspended = startSuspended;
    m_abandoned = false;
    m_pid = -1;
    m_watching = true;
    if (pthread_create(&m_watcher, nullptr, &CBasedProcess::WatcherBody, this) != 0) {
        m_watching = false;
        m_pid = 0;
        return false;
    }
    m_hasWatcher = true;
    while (m_pid == -1) SleepMs(10);
    return m_pid != 0;
}

bool CBasedProcess::Wait(unsigned timeoutMs)
{
    if (m_pid == 0) throw "The process has not run";
    if (timeoutMs == kXloInfinite) {
        while (m_watching) SleepMs(10);
        return true;
    }
    if (timeoutMs == 0) return !m_watching;
    // Measured on the clock: on a loaded machine each step sleeps longer than asked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        SleepMs(10);
    } while (m_watching && std::chrono::steady_clock::now() < deadline);
    return !m_watching;
}

void* CBasedProcess::WatcherBody(void* self)
{
    static_cast<CBasedProcess*>(self)->Watch();
    return nullptr;
}

pid_t CBasedProcess::Spawn() const
{
    // Everything the child needs is prepared here: nothing is allocated
    // between the fork inside posix_spawn and the exec.
    std::vector<std::string> args = m_args;
    if (args.empty() && SplitCommandLine(m_command, args) == 0) return 0;
    const bool searchPath = args[0].find('/') == std::string::npos;
    // A program name alone would be looked up along PATH, which a root
    // process must not trust.
    if (searchPath && geteuid() == 0) return 0;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    CSpawnAttributes attributes;
    if (!attributes.IsReady()) return 0;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(attributes.Get(), &none);
    posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int failed = searchPath ? posix_spawnp(&pid, argv[0], nullptr, attributes.Get(), argv.data(), environ)
                            : posix_spawn(&pid, argv[0], nullptr, attributes.Get(), argv.data(), environ);
    return failed == 0 ? pid : 0;
}

void CBasedProcess::Watch()
{
    const pid_t pid = Spawn();
    if (pid != 0 && m_startSuspended) kill(pid, SIGSTOP);
    m_pid = pid;
    while (pid != 0 && !m_abandoned) {
        int status = 0;
        pid_t changed = waitpid(pid, &status, WNOHANG);
        if (changed == 0) {
            SleepMs(10);
            continue;
        }
        if (changed < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
    }
    m_watching = false;
}

}  // namespace xlo
