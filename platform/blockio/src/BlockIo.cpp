#include "blockio/BlockIo.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace blockio {
namespace {

eNodeKind KindOf(mode_t mode)
{
    if (S_ISREG(mode)) return eNodeKind::File;
    if (S_ISBLK(mode)) return eNodeKind::BlockDevice;
    if (S_ISDIR(mode)) return eNodeKind::Folder;
    return eNodeKind::Other;
}

bool Accepted(eNodeKind kind, unsigned acceptedKinds)
{
    switch (kind) {
    case eNodeKind::File: return (acceptedKinds & kAcceptFile) != 0;
    case eNodeKind::BlockDevice: return (acceptedKinds & kAcceptBlockDevice) != 0;
    case eNodeKind::Folder: return (acceptedKinds & kAcceptFolder) != 0;
    case eNodeKind::Other: return false;
    }
    return false;
}

}  // namespace

OpenedNode OpenForReading(const std::string& path, unsigned acceptedKinds)
{
    OpenedNode opened;
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer; it does
    // not change how files and disks open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        opened.error = errno;
        return opened;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        opened.error = errno;
        ::close(fd);
        return opened;
    }
    opened.kind = KindOf(status.st_mode);
    if (!Accepted(opened.kind, acceptedKinds)) {
        ::close(fd);
        return opened;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        opened.error = errno;
        ::close(fd);
        return opened;
    }
    opened.fd = fd;
    return opened;
}

ReadResult ReadFully(int fd, void* buffer, size_t length, uint64_t offset)
{
    ReadResult r;
    auto* out = static_cast<unsigned char*>(buffer);
    while (r.bytes < length) {
        const ssize_t n = ::pread(fd, out + r.bytes, length - r.bytes, static_cast<off_t>(offset + r.bytes));
        if (n > 0) {
            r.bytes += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            r.error = errno;
            break;
        }
    }
    return r;
}

std::optional<uint64_t> DeviceSize(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    if (S_ISREG(status.st_mode)) return static_cast<uint64_t>(status.st_size);
    uint64_t bytes = 0;
    if (S_ISBLK(status.st_mode) && ::ioctl(fd, BLKGETSIZE64, &bytes) == 0) return bytes;
    return std::nullopt;
}

bool HasLostMedium(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISBLK(status.st_mode)) return false;
    const std::optional<uint64_t> bytes = DeviceSize(fd);
    return !bytes || *bytes == 0;
}

std::optional<NodeIdentity> IdentityOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    if (S_ISBLK(status.st_mode)) return NodeIdentity{static_cast<uint64_t>(status.st_rdev), 0};
    return NodeIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace blockio
