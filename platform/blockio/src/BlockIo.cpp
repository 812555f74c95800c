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
#include <vector>

#include "ReadUnderWay.h"
#include "blockio/LoopBacking.h"

// Older kernel headers lack it; kernels without it answer ENOTTY.
#ifndef BLKGETDISKSEQ
#define BLKGETDISKSEQ _IOR(0x12, 128, __u64)
#endif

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

// The node an open descriptor stands for, by a name that leads to it
// however its own name may lead elsewhere by now.
std::string SelfPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// OpenForReading with more open flags.
OpenedNode OpenChecked(const std::string& path, unsigned acceptedKinds, int flags)
{
    OpenedNode opened;
    // O_NONBLOCK keeps the open of a pipe from waiting for a writer; it does
    // not change how files and disks open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags);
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
    const int statusFlags = ::fcntl(fd, F_GETFL);
    if (statusFlags < 0 || ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
        opened.error = errno;
        ::close(fd);
        return opened;
    }
    opened.fd = fd;
    return opened;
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

// Kinds a read past the caches reads: a pipe or a folder put at a path is
// neither opened for long nor read.
constexpr unsigned kReadableKinds = kAcceptFile | kAcceptBlockDevice;

// A refused kind leaves nothing to read by that name.
int ErrorOfOpen(const OpenedNode& opened) { return opened.error != 0 ? opened.error : ENOENT; }

// What lies at a path now, read through a fresh descriptor past its cache:
// with O_DIRECT, or where the file system refuses that, after the range's
// cached pages were dropped.
ReadResult ReadFreshPastCaches(const std::string& path, void* buffer, size_t length, uint64_t offset)
{
    const OpenedNode direct = OpenChecked(path, kReadableKinds, O_DIRECT);
    if (direct.fd >= 0) {
        const ReadResult r = ReadDirect(direct.fd, buffer, length, offset);
        ::close(direct.fd);
        if (r.error != EINVAL) return r;
    } else if (direct.error != EINVAL) {
        return ReadResult{0, ErrorOfOpen(direct)};
    }
    // O_DIRECT refused (tmpfs, some FUSE file systems): the cached pages go first.
    const OpenedNode fresh = OpenChecked(path, kReadableKinds, 0);
    if (fresh.fd < 0) return ReadResult{0, ErrorOfOpen(fresh)};
    ::posix_fadvise(fresh.fd, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_DONTNEED);
    const ReadResult r = ReadFully(fresh.fd, buffer, length, offset);
    ::close(fresh.fd);
    return r;
}

// Errors of a name that no longer leads to a file this process may read
// (deleted, renamed, another mount namespace's, another user's FUSE mount),
// or to the file a loop device reads (a link or another file put there:
// ELOOP, ESTALE).
bool NameLeadsNowhere(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == EPERM || error == ELOOP ||
           error == ENAMETOOLONG || error == ESTALE;
}

// A loop device without direct I/O serves what its file's cache still holds
// after the file's own disk stopped answering: the range is read from the
// file too, through its name only while that leads to the very file the
// device reads. The errno of that read; 0 for any other node, a file that
// answers, or one its name no longer leads to (then the device alone tells).
int BackingFileError(int fd, size_t length, uint64_t offset)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISBLK(status.st_mode)) return 0;
    const std::optional<BackingFile> backing = LoopBackingOf("/sys", static_cast<uint64_t>(status.st_rdev));
    if (!backing || offset > UINT64_MAX - backing->offset) return 0;
    // The kernel looks at its file to answer: a file that no longer answers
    // fails here already. A device detached meanwhile leaves the device alone
    // to tell.
    const std::optional<NodeIdentity> file = LoopFileOf(fd);
    if (!file) return errno == ENXIO || NameLeadsNowhere(errno) ? 0 : errno;
    const int look = LookAtLoopFile(backing->path, *file);
    if (look < 0) return NameLeadsNowhere(errno) ? 0 : errno;
    std::vector<unsigned char> scratch(length);
    const ReadResult r = ReadFreshPastCaches(SelfPath(look), scratch.data(), length, backing->offset + offset);
    ::close(look);
    return NameLeadsNowhere(r.error) ? 0 : r.error;
}

}  // namespace

OpenedNode OpenForReading(const std::string& path, unsigned acceptedKinds)
{
    return OpenChecked(path, acceptedKinds, 0);
}

ReadResult ReadFully(int fd, void* buffer, size_t length, uint64_t offset)
{
    const ReadUnderWay reading(fd);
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
    const ReadResult r = ReadFreshPastCaches(SelfPath(fd), buffer, length, offset);
    if (r.error != 0 || r.bytes == 0) return r;
    const int backingError = BackingFileError(fd, r.bytes, offset);
    return backingError == 0 ? r : ReadResult{0, backingError};
}

std::optional<uint64_t> DeviceSize(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return DeviceSize(fd, status);
}

std::optional<uint64_t> DeviceSize(int fd, const struct stat& status)
{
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
    return IdentityOf(status);
}

NodeIdentity IdentityOf(const struct stat& status)
{
    if (S_ISBLK(status.st_mode)) return NodeIdentity{static_cast<uint64_t>(status.st_rdev), 0};
    return NodeIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

std::optional<std::string> MediumKeyOf(int fd)
{
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) return std::nullopt;
    return MediumKeyOf(fd, status);
}

std::optional<std::string> MediumKeyOf(int fd, const struct stat& status)
{
    if (S_ISREG(status.st_mode)) return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    if (!S_ISBLK(status.st_mode)) return std::nullopt;
    __u64 sequence = 0;
    if (::ioctl(fd, BLKGETDISKSEQ, &sequence) != 0 || sequence == 0) return std::nullopt;
    return "disk " + std::to_string(sequence);
}

}  // namespace blockio
