#include "CFFMServer.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "XloPath.h"

namespace xlo {

namespace {

constexpr char kExtension[] = ".share";

std::string TempTemplate()
{
    const char* folder = getenv("TMPDIR");
    return IncludeTrailingSeparator(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "tmpfXXXXXX" + kExtension;
}

// A program ended by SIGTERM or SIGHUP (sudo's terminal closing) runs no
// destructor: the signal removes the mailbox file first. The handler reads
// the path of the live mailbox through one atomic pointer into a buffer that
// is never written while published; the newest mailbox of the process is
// the one kept. A child forked before it runs another program keeps the
// handler, but the mailbox is its parent's.
char g_signalPaths[2][CFFMServer::kPathBufferBytes];
std::atomic<const char*> g_signalPath{nullptr};
std::atomic<pid_t> g_signalPathOwner{0};
std::mutex g_signalPathLock;
const int kEndingSignals[] = {SIGTERM, SIGHUP};

void RemoveOnSignal(int signal)
{
    const char* path = g_signalPath.load();
    if (path != nullptr && g_signalPathOwner.load() == getpid()) unlink(path);
    // SA_RESETHAND gave the signal back its default: it ends the program
    // once this handler returns.
    raise(signal);
}

// Only where the program keeps the default, which ends it; a handler or
// an ignored signal of the program's own stays.
void HandleEndingSignals()
{
    for (const int signal : kEndingSignals) {
        struct sigaction present = {};
        if (sigaction(signal, nullptr, &present) != 0 || present.sa_handler != SIG_DFL) continue;
        struct sigaction removing = {};
        removing.sa_handler = RemoveOnSignal;
        removing.sa_flags = SA_RESETHAND;
        sigemptyset(&removing.sa_mask);
        sigaction(signal, &removing, nullptr);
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
