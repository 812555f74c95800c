#include "ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace diskarb {

std::vector<uint8_t> IByteSource::Read(uint64_t offset, size_t length) const
{
    std::vector<uint8_t> bytes(length);
    if (length == 0 || !ReadAt(offset, bytes.data(), length)) bytes.clear();
    return bytes;
}

CFileByteSource::CFileByteSource(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return;
    if (S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        if (::ioctl(m_fd, BLKGETSIZE64, &bytes) == 0) m_sizeBytes = bytes;
    } else if (S_ISREG(st.st_mode) && st.st_size > 0) {
        m_sizeBytes = static_cast<uint64_t>(st.st_size);
    }
}

CFileByteSource::~CFileByteSource()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool CFileByteSource::ReadAt(uint64_t offset, void* buffer, size_t length) const
{
    if (m_fd < 0 || offset > m_sizeBytes || length > m_sizeBytes - offset) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(m_fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

CSubByteSource::CSubByteSource(const IByteSource& parent, uint64_t offset, uint64_t length)
    : m_parent(parent), m_offset(offset), m_length(0)
{
    uint64_t parentBytes = parent.SizeBytes();
    if (offset <= parentBytes) m_length = std::min(length, parentBytes - offset);
}

bool CSubByteSource::ReadAt(uint64_t offset, void* buffer, size_t length) const
{
    if (offset > m_length || length > m_length - offset) return false;
    return m_parent.ReadAt(m_offset + offset, buffer, length);
}

bool CMemoryByteSource::ReadAt(uint64_t offset, void* buffer, size_t length) const
{
    if (offset > m_bytes.size || length > m_bytes.size - offset) return false;
    if (length > 0) std::memcpy(buffer, m_bytes.data + offset, length);
    return true;
}

}  // namespace diskarb
