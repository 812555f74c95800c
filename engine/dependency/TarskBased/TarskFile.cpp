/*
 * Wraps POSIX descriptors as long long handles and offers file operations by name. Each handle
 * function runs its body inside Guarded, so a system failure is raised by ThrowSystem with the
 * errno text, lands in the thread's exception record, and the caller sees -1, 0 or false.
 * Descriptor narrows a handle to int before every system call. RefuseWritableDevice checks a name
 * before any writable open, so block devices are only ever read. For a block device, get_file_size
 * asks the device itself through blockio.
 */
#include "TarskBased/TarskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "TarskBased/BaseException.h"
#include "TarskBased/TarskErrors.h"
#include "TarskBased/TarskGuard.h"
#include "blockio/BlockIo.h"

namespace TarskBased {

namespace {

constexpr mode_t kNewFileMode = 0666;

// A handle that cannot be a descriptor makes the system call fail with EBADF.
int Descriptor(long long fd) { return fd >= 0 && fd <= INT_MAX ? static_cast<int>(fd) : -1; }

[[noreturn]] void ThrowSystem(int code, const std::string& operation, int err)
{
    TARSK_THROW(code, WithSystemError(operation, err).c_str());
}

// A block device's status holds no size: the device is asked for it.
bool BlockDeviceSize(const std::string& name, long long& sizeBytes)
{
    const blockio::OpenedNode opened = blockio::OpenForReading(name, blockio::kAcceptBlockDevice);
    // A failed open counts as an unknown size, and get_file_size then raises 10021008.
    if (opened.fd < 0) return false;
    const std::optional<uint64_t> bytes = blockio::DeviceSize(opened.fd);
    ::close(opened.fd);
    // A size above LLONG_MAX cannot be returned as a long long, so it is refused rather than
    // wrapped to a negative value.
    if (!bytes || *bytes > static_cast<uint64_t>(LLONG_MAX)) return false;
    sizeBytes = static_cast<long long>(*bytes);
    return true;
}

// Nothing here ever writes to a disk: a block device opens for reading only.
// Asked before the open, since even an unwritten writable open of a disk makes
// the system probe it again when it is closed.
void RefuseWritableDevice(const std::string& name, const std::string& operation)
{
    struct stat status;
    // When stat fails, for example for a name that does not exist yet, the open goes ahead and
    // reports its own error.
    if (::stat(name.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) {
        ThrowSystem(kErrFileSystemCall, operation, EPERM);
    }
}

}  // namespace

long long file_create(const std::string& name)
{
    return Guarded(TARSK_HERE, -1LL, [&]() -> long long {
        if (name.empty()) TARSK_THROW(kErrBadFileName, "filename can't be empty");
        RefuseWritableDevice(name, "file_create error, filename is " + name);
        // O_NOFOLLOW makes open fail when the last component is a symbolic link, and O_TRUNC
        // empties an existing file.
        int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC | O_NOFOLLOW, kNewFileMode);
        if (fd < 0) ThrowSystem(kErrFileSystemCall, "file_create error, filename is " + name, errno);
        return fd;
    });
}

long long file_open(const std::string& name, unsigned short mode)
{
    // kFileCreate is 0xFFFF, whose low two bits would read as 3, so it is sent to file_create
    // before the access check.
    if (mode == kFileCreate) return file_create(name);
    return Guarded(TARSK_HERE, -1LL, [&]() -> long long {
        // The low two bits go to open unchanged as its access flags; 3 is rejected with 10021010.
        int access = mode & 3;
        if (access == 3) {
            TARSK_THROW(kErrBadFileName, ("file_open error: bad access mode, filename = " + name).c_str());
        }
        if (access != O_RDONLY) RefuseWritableDevice(name, "file_open error, filename = " + name);
        int fd = ::open(name.c_str(), access | O_CLOEXEC);
        if (fd < 0) ThrowSystem(kErrFileSystemCall, "file_open error, filename = " + name, errno);
        GetTarskException()->Clear();
        return fd;
    });
}

long long file_read(long long fd, void* buf, unsigned n)
{
    return Guarded(TARSK_HERE, -1LL, [&]() -> long long {
        if (!buf) TARSK_THROW(kErrBadPointer, "Bad pointer");
        // A request for 0 bytes returns 0 without reading, so it is not taken for end of file.
        if (n == 0) return 0;
        ssize_t got;
        do {
            got = ::read(Descriptor(fd), buf, n);
        } while (got < 0 && errno == EINTR);
        if (got < 0) ThrowSystem(kErrFileSystemCall, "file_read error", errno);
        // Zero bytes means end of file. It is recorded as 10021016 and returned as -1.
        if (got == 0) TARSK_THROW(kErrEndOfFile, "End of file");
        return got;
    });
}

long long file_write(long long fd, const void* buf, unsigned n)
{
    return Guarded(TARSK_HERE, -1LL, [&]() -> long long {
        if (!buf) TARSK_THROW(kErrBadPointer, "Bad pointer");
        const char* bytes = static_cast<const char*>(buf);
        size_t done = 0;
        // Loops until all n bytes are written. For example, n = 100 written as 60 and then 40
        // returns 100.
        while (done < n) {
            ssize_t put = ::write(Descriptor(fd), bytes + done, n - done);
            if (put < 0 && errno == EINTR) continue;
            // A write of 0 bytes would loop forever, so it fails with the text for ENOSPC.
            if (put <= 0) ThrowSystem(kErrFileSystemCall, "file_write error", put < 0 ? errno : ENOSPC);
            done += static_cast<size_t>(put);
        }
        return static_cast<long long>(done);
    });
}

long long file_seek(long long fd, long long offset, int whence)
{
    return Guarded(TARSK_HERE, -1LL, [&]() -> long long {
        off_t position = ::lseek(Descriptor(fd), offset, whence);
        if (position < 0) ThrowSystem(kErrFileSystemCall, "file_seek error", errno);
        return position;
    });
}

bool file_set_current_end(long long fd)
{
    return Guarded(TARSK_HERE, false, [&] {
        // The current offset reported by lseek becomes the new length, so everything after it is
        // discarded.
        off_t position = ::lseek(Descriptor(fd), 0, SEEK_CUR);
        if (position < 0 || ::ftruncate(Descriptor(fd), position) != 0) {
            ThrowSystem(kErrFileSystemCall, "file_set_current_end", errno);
        }
        return true;
    });
}

void file_close(long long fd)
{
    // A failed close is not reported: the descriptor is gone either way.
    if (::close(Descriptor(fd)) == 0) GetTarskException()->Clear();
}

long long get_file_size(const std::string& name)
{
    return Guarded(TARSK_HERE, 0LL, [&]() -> long long {
        struct stat status;
        long long sizeBytes = 0;
        bool ok = ::stat(name.c_str(), &status) == 0;
        if (ok && S_ISBLK(status.st_mode)) {
            ok = BlockDeviceSize(name, sizeBytes);
        } else if (ok) {
            sizeBytes = status.st_size;
        }
        if (!ok) TARSK_THROW(kErrGeneral, ("get file=" + name + " size failed").c_str());
        return sizeBytes;
    });
}

bool move_file(const std::string& from, const std::string& to)
{
    return Guarded(TARSK_HERE, false, [&] {
        // rename does not copy data between file systems; such a move fails and is recorded.
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            ThrowSystem(kErrFileSystemCall, "move_file error, filename = " + from, errno);
        }
        return true;
    });
}

bool file_delete(const std::string& name)
{
    return Guarded(TARSK_HERE, false, [&] {
        if (::unlink(name.c_str()) != 0) {
            ThrowSystem(kErrFileSystemCall, "file_delete error, filename = " + name, errno);
        }
        GetTarskException()->Clear();
        return true;
    });
}

bool file_exists(const char* path)
{
    struct stat status;
    // Null and empty paths give false. stat follows symbolic links, so a link to a file counts and
    // a dangling link does not.
    return path && *path && ::stat(path, &status) == 0 && !S_ISDIR(status.st_mode);
}

bool dir_exists(const char* path)
{
    struct stat status;
    return path && *path && ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace TarskBased
