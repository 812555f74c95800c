/*
 * Reads the receiving side of a mailbox. Open takes over a descriptor the writer handed down,
 * checks the file and maps it shared. IsMessageWaiting and Take then read the mapped header
 * through CMailboxHeader. IsRemoved shows when the writer has unlinked the file.
 */
#include "CFFMClient.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xlo {

CFFMClient::~CFFMClient()
{
    if (m_mapped != nullptr) munmap(m_mapped, m_mappedBytes);
    if (m_fd >= 0) close(m_fd);
}

bool CFFMClient::Open(int fd, size_t size)
{
    // A second Open is refused, and the new descriptor is still closed, because ownership passed
    // to this reader.
    if (m_fd >= 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    m_fd = fd;
    if (m_fd < 0) return false;
    fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    const size_t mappedBytes = size == 0 ? CMailboxHeader::kDefaultMappedBytes : size;
    // A mapping no longer than the 32-byte header could hold no message.
    if (mappedBytes <= CMailboxHeader::kHeaderBytes) return false;
    struct stat info {};
    if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || static_cast<uint64_t>(info.st_size) < mappedBytes) {
        // The descriptor stays held after this or a later failure, so the destructor closes it and
        // any further Open is refused.
        return false;
    }
    void* mapped = mmap(nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (mapped == MAP_FAILED) return false;
    m_mapped = static_cast<uint8_t*>(mapped);
    m_mappedBytes = mappedBytes;
    return true;
}

bool CFFMClient::IsMessageWaiting() const
{
    return m_mapped != nullptr && CMailboxHeader(m_mapped, m_mappedBytes).IsMessageWaiting();
}

bool CFFMClient::IsRemoved() const
{
    struct stat info {};
    return m_fd < 0 || fstat(m_fd, &info) != 0 || info.st_nlink == 0;
}

eMailboxTake CFFMClient::Take(std::vector<uint8_t>& message)
{
    message.clear();
    if (m_mapped == nullptr) return eMailboxTake::NothingWaiting;
    return CMailboxHeader(m_mapped, m_mappedBytes).Take(message);
}

}  // namespace xlo
