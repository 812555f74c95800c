#include "CFFMServer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "XloPath.h"

namespace xlo {

namespace {

constexpr char kExtension[] = ".share";

std::string TempTemplate()
{
    const char* folder = getenv("TMPDIR");
    return IncludeTrailingSeparator(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "tmpfXXXXXX" + kExtension;
}

}  // namespace

CFFMServer::~CFFMServer() { Reset(); }

void CFFMServer::Reset()
{
    if (m_mapped != nullptr) munmap(m_mapped, m_mappedBytes);
    if (m_fd >= 0) close(m_fd);
    if (!m_path.empty()) unlink(m_path.c_str());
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
