#include "blockio/BlockIo.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

// Direct reads go in whole blocks to and from a buffer aligned to them; a
// page is a block on every device.
constexpr size_t kDirectAlignment = 4096;

// The node an open descriptor stands for, opened again: its name may lead
// elsewhere by now, the descriptor's own link does not.
int Reopen(int fd, int flags)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags);
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The whole blocks around the range read with O_DIRECT, the range copied out.
ReadResult ReadDirect(int direct, void* buffer, size_t length, uint64_t offset)
{
    const uint64_t start = offset / kDirectAlignment * kDirectAlignment;
    const size_t skip = static_cast<size_t>(offset - start);
    if (length > SIZE_MAX - skip - kDirectAlignment) return ReadResult{0, EINVAL};
    const size_t span = (skip + length + kDirectAlignment - 1) / kDirectAlignment * kDirectAlignment;
    void* raw = nullptr;
    if (::posix_memalign(&raw, kDirectAlignment, span) != 0) return ReadResult{0, ENOMEM};
    const std::unique_ptr<void, FreeDeleter> aligned(raw);
    const ReadResult whole = ReadFully(direct, aligned.get(), span, start);
    ReadResult r;
    r.bytes = whole.bytes > skip ? std::min(length, whole.bytes - skip) : 0;
    r.error = r.bytes < length ? whole.error : 0;
    std::memcpy(buffer, static_cast<const unsigned char*>(aligned.get()) + skip, r.bytes);
    return r;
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

ReadResult ReadPastCaches(int fd, void* buffer, size_t length, uint64_t offset)
{
    if (fd < 0) return ReadResult{0, EBADF};
    const int direct = Reopen(fd, O_DIRECT);
    if (direct >= 0) {
        const ReadResult r = ReadDirect(direct, buffer, length, offset);
        ::close(direct);
        if (r.error != EINVAL) return r;
    } else if (errno != EINVAL) {
        return ReadResult{0, errno};
    }
    // O_DIRECT refused (tmpfs, some FUSE file systems): the cached pages go first.
    const int fresh = Reopen(fd, 0);
    if (fresh < 0) return ReadResult{0, errno};
    ::posix_fadvise(fresh, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    const ReadResult r = ReadFully(fresh, buffer, length, offset);
    ::close(fresh);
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

std::string NodePath(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    char target[PATH_MAX] = {};
    const ssize_t n = ::readlink(self.c_str(), target, sizeof(target));
    return n > 0 && static_cast<size_t>(n) < sizeof(target) ? std::string(target, static_cast<size_t>(n))
                                                            : std::string();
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
