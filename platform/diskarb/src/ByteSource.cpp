#include "ByteSource.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "blockio/BlockIo.h"

namespace diskarb {

std::vector<uint8_t> IByteSource::Read(uint64_t offset, size_t length) const
{
    std::vector<uint8_t> bytes(length);
    if (length == 0 || !ReadAt(offset, bytes.data(), length)) bytes.clear();
    return bytes;
}

CFileByteSource::CFileByteSource(const std::string& path)
    : CFileByteSource(blockio::OpenForReading(path, blockio::kAcceptFile | blockio::kAcceptBlockDevice))
{
}

CFileByteSource::CFileByteSource(blockio::OpenedNode opened) : m_fd(opened.fd)
{
    if (m_fd < 0) return;
    m_sizeBytes = blockio::DeviceSize(m_fd).value_or(0);
}

CFileByteSource::~CFileByteSource()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool CFileByteSource::ReadAt(uint64_t offset, void* buffer, size_t length) const
{
    if (m_fd < 0 || offset > m_sizeBytes || length > m_sizeBytes - offset) return false;
    return blockio::ReadFully(m_fd, buffer, length, offset).bytes == length;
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
