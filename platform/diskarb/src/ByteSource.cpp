/*
 * Reads disks, image files and memory at byte offsets behind one interface. A file source looks at
 * its descriptor once, within the bound, for size, medium and node; each read asks the mount under
 * it first, then runs on a duplicate descriptor through ReadNodeWithin. A read that does not
 * answer marks the source given up and tells the medium's other readers.
 */
#include "ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "BoundedRead.h"
#include "OwnedDescriptor.h"
#include "blockio/BlockIo.h"
#include "blockio/LoopBacking.h"
#include "diskarb/AnswerBound.h"
#include "diskarb/BoundedStat.h"
#include "diskarb/GivenUpReads.h"

namespace diskarb {

std::vector<uint8_t> IByteSource::Read(uint64_t offset, size_t length) const
{
    std::vector<uint8_t> bytes(length);
    // A zero-length request also gives an empty vector, the same as a failed read.
    if (length == 0 || !ReadAt(offset, bytes.data(), length)) bytes.clear();
    return bytes;
}

CFileByteSource::CFileByteSource(const std::string& path)
    : CFileByteSource(blockio::OpenForReading(path, blockio::kAcceptFile | blockio::kAcceptBlockDevice))
{
}

CFileByteSource::CFileByteSource(std::optional<blockio::OpenedNode> opened) : m_fd(opened ? opened->fd : -1)
{
    // No node means its open did not answer, so the source counts as given up; an open that failed
    // with fd -1 does not.
    if (!opened) m_gaveUp.store(true);
    if (m_fd < 0) return;
    // An image on a mount whose daemon stopped holds every look at it: looked
    // at once, within the bound, or not at all and nothing of it read.
    const std::optional<struct stat> looked = FileStatWithin(m_fd);
    if (!looked) {
        m_gaveUp.store(true);
        return;
    }
    const struct stat& st = *looked;
    m_sizeBytes = blockio::DeviceSize(m_fd, st).value_or(0);
    m_medium = blockio::MediumKeyOf(m_fd, st).value_or(std::string());
    m_isFile = S_ISREG(st.st_mode);
    // Block devices are keyed by device number, files by device and inode, so sources of one node
    // share its hang state.
    m_node = S_ISBLK(st.st_mode) ? NodeKey{st.st_rdev, 0} : NodeKey{st.st_dev, st.st_ino};
    if (!S_ISBLK(st.st_mode)) return;
    if (const std::optional<blockio::BackingFile> backing = blockio::LoopBackingOf("/sys", st.st_rdev))
        m_loopFile = backing->path;
}

CFileByteSource::~CFileByteSource()
{
    if (m_fd >= 0) ::close(m_fd);
}

bool CFileByteSource::ReadAt(uint64_t offset, void* buffer, size_t length) const
{
    // Tested as length > size - offset after offset <= size, so nothing overflows: size 100,
    // offset 90, length 20 fails.
    if (m_fd < 0 || offset > m_sizeBytes || length > m_sizeBytes - offset) return false;
    if (!m_loopFile.empty() && !MountAnswersWithin(m_loopFile, AnswerBound())) return GiveUp();
    if (m_isFile && !FileMountAnswersWithin(m_fd)) return GiveUp();
    // A read left behind keeps a descriptor of its own, closed with the read.
    auto owned = std::make_shared<tagOwnedFd>();
    owned->fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (owned->fd < 0) return false;
    const auto read = [owned, offset](void* bytes, size_t count) {
        return blockio::ReadFully(owned->fd, bytes, count, offset);
    };
    const std::optional<blockio::ReadResult> r = ReadNodeWithin(m_node, read, buffer, length, AnswerBound());
    if (!r) return GiveUp();
    // A short read answered, so it fails without giving up.
    return r->bytes == length;
}

bool CFileByteSource::GiveUp() const
{
    m_gaveUp.store(true);
    if (!m_medium.empty()) TellGivenUpRead(m_medium);
    return false;
}

CSubByteSource::CSubByteSource(const IByteSource& parent, uint64_t offset, uint64_t length)
    : m_parent(parent), m_offset(offset), m_length(0)
{
    uint64_t parentBytes = parent.SizeBytes();
    // Parent 1000, offset 900, length 500 gives 100; an offset past the end leaves 0.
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
