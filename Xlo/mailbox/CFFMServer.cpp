#include "CFFMServer.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "Core/EndingSignals.h"
#include "XloPath.h"

namespace xlo {

namespace {

constexpr char kExtension[] = ".share";

std::string TempTemplate()
{
    const char* folder = getenv("TMPDIR");
    return IncludeTrailingSeparator(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "tmpfXXXXXX" + kExtension;
}

// A program ended by a signal runs no destructor: the signal removes the
// mailbox file first. The handler reads the path of the live mailbox through
// one atomic pointer into a buffer that is never written while published; the
// newest mailbox of the process is the one kept. A child forked before it
// runs another program keeps the handler, but the mailbox is its parent's.
char g_signalPaths[2][CFFMServer::kPathBufferBytes];
std::atomic<const char*> g_signalPath{nullptr};
std::atomic<pid_t> g_signalPathOwner{0};
std::mutex g_signalPathLock;

using BaseCore::kEndingSignals;
constexpr size_t kEndingSignalCount = sizeof(kEndingSignals) / sizeof(kEndingSignals[0]);

// What the program had made of each signal before the mailbox's handler came:
// written once, before that handler is installed, and only read after.
struct sigaction g_earlier[kEndingSignalCount];
// A one-shot handler of the program's, once called, gives the signal its
// default again.
std::atomic<bool> g_earlierSpent[kEndingSignalCount];

size_t EndingSignalIndex(int signal)
{
    size_t index = 0;
    while (index < kEndingSignalCount && kEndingSignals[index] != signal) ++index;
    return index;
}

bool IsHandler(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
}

void RemovePublishedMailbox()
{
    const char* path = g_signalPath.load();
    if (path != nullptr && g_signalPathOwner.load() == getpid()) unlink(path);
}

// The default action, at once: the signal is blocked while its handler runs.
void EndByDefault(int signal)
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// The program's handler gave the signal its default again and raised it, the
// usual way to pass a signal on: the program ends as this handler returns.
bool IsPassedOnToDefault(int signal)
{
    struct sigaction present = {};
    sigset_t pending;
    return sigaction(signal, nullptr, &present) == 0 && !IsHandler(present) && present.sa_handler == SIG_DFL &&
           sigpending(&pending) == 0 && sigismember(&pending, signal) == 1;
}

// A handler of the program's own decides what the signal does, and a
// program that goes on or leaves normally removes the mailbox through its
// owner; a default that ends the program removes it first.
void OnEndingSignal(int signal, siginfo_t* info, void* context)
{
    const size_t index = EndingSignalIndex(signal);
    if (index < kEndingSignalCount && IsHandler(g_earlier[index]) && !g_earlierSpent[index].load()) {
        const struct sigaction& earlier = g_earlier[index];
        if ((earlier.sa_flags & SA_RESETHAND) != 0) g_earlierSpent[index].store(true);
        if ((earlier.sa_flags & SA_SIGINFO) != 0) {
            earlier.sa_sigaction(signal, info, context);
        } else {
            earlier.sa_handler(signal);
        }
        if (IsPassedOnToDefault(signal)) RemovePublishedMailbox();
        return;
    }
    RemovePublishedMailbox();
    EndByDefault(signal);
}

// Installed once, at the first mailbox, over the default or a handler of the
// program's (kept and called); an ignored signal stays ignored. A handler
// the program installs later replaces this one, and calling this one from
// it does what the signal did before: ends the program, mailbox removed.
void HandleEndingSignals()
{
    for (size_t index = 0; index < kEndingSignalCount; ++index) {
        struct sigaction& earlier = g_earlier[index];
        if (sigaction(kEndingSignals[index], nullptr, &earlier) != 0) continue;
        if (!IsHandler(earlier) && earlier.sa_handler == SIG_IGN) continue;
        struct sigaction removing = {};
        removing.sa_sigaction = OnEndingSignal;
        removing.sa_mask = earlier.sa_mask;
        // A one-shot handler stays one-shot through g_earlierSpent.
        removing.sa_flags = (IsHandler(earlier) ? earlier.sa_flags & ~SA_RESETHAND : 0) | SA_SIGINFO;
        sigaction(kEndingSignals[index], &removing, nullptr);
    }
}

void PublishPath(const std::string& path)
{
    static std::once_flag handled;
    std::call_once(handled, HandleEndingSignals);
    const std::lock_guard<std::mutex> hold(g_signalPathLock);
    char* spare = g_signalPath.load() == g_signalPaths[0] ? g_signalPaths[1] : g_signalPaths[0];
    std::memcpy(spare, path.c_str(), path.size() + 1);
    g_signalPathOwner.store(getpid());
    g_signalPath.store(spare);
}

void WithdrawPath(const std::string& path)
{
    const std::lock_guard<std::mutex> hold(g_signalPathLock);
    const char* published = g_signalPath.load();
    if (published != nullptr && path == published) g_signalPath.store(nullptr);
}

}  // namespace

CFFMServer::~CFFMServer() { Reset(); }

void CFFMServer::Reset()
{
    if (m_mapped != nullptr) munmap(m_mapped, m_mappedBytes);
    if (m_fd >= 0) close(m_fd);
    if (!m_path.empty()) {
        WithdrawPath(m_path);
        unlink(m_path.c_str());
    }
    m_mapped = nullptr;
    m_mappedBytes = 0;
    m_fd = -1;
    m_path.clear();
}

bool CFFMServer::Create(const char*, char* pathBuffer, size_t size)
{
    Reset();
    if (pathBuffer == nullptr) return false;
    const size_t mappedBytes = size == 0 ? CMailboxHeader::kDefaultMappedBytes : size;
    if (mappedBytes <= CMailboxHeader::kHeaderBytes) return false;
    std::string path = TempTemplate();
    if (path.size() >= kPathBufferBytes) return false;
    // mkstemps opens with O_CREAT | O_EXCL, mode 0600: a planted file or
    // link is never followed.
    m_fd = mkstemps(&path[0], static_cast<int>(sizeof(kExtension) - 1));
    if (m_fd < 0) return false;
    m_path = path;
    PublishPath(m_path);
    fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    if (ftruncate(m_fd, static_cast<off_t>(mappedBytes + kExtraFileBytes)) != 0) {
        Reset();
        return false;
    }
    void* mapped = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (mapped == MAP_FAILED) {
        Reset();
        return false;
    }
    m_mapped = static_cast<uint8_t*>(mapped);
    m_mappedBytes = mappedBytes;
    CMailboxHeader(m_mapped, m_mappedBytes).Initialise();
    std::memcpy(pathBuffer, m_path.c_str(), m_path.size() + 1);
    return true;
}

bool CFFMServer::IsWritable() const
{
    return m_mapped != nullptr && CMailboxHeader(m_mapped, m_mappedBytes).IsWritable();
}

bool CFFMServer::Write(const void* data, size_t length)
{
    if (m_mapped == nullptr) return false;
    return CMailboxHeader(m_mapped, m_mappedBytes).Write(static_cast<const uint8_t*>(data), length);
}

}  // namespace xlo
