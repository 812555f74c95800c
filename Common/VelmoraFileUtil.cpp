/*
 * Wraps the POSIX open, read, write, lseek, ftruncate and close calls on raw descriptors. Every
 * open sets close-on-exec, and calls interrupted by a signal are retried. Failures are reported
 * through print_msg with errno. Create always truncates and uses owner-only permissions; open
 * takes a mode code and tries a non-blocking exclusive lock.
 */
#include "VelmoraFileUtil.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "VelmoraBasedString.h"

namespace VelmoraBased {

namespace {

// velmora_file_open tests for this before decoding the low two bits; decoded, those bits would be
// 3 and answer -1.
constexpr unsigned short kCreateMode = 0xFFFF;
constexpr mode_t kFilePermissions = 0600;

bool IsValid(int fd) { return fd > 0; }

bool HasPath(const char* path) { return path != nullptr && *path != '\0'; }

// Higher bits are ignored: 0x0106 & 3 is 2, which gives O_RDWR.
int OpenFlags(unsigned short mode)
{
    switch (mode & 3) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    case 2: return O_RDWR;
    default: return -1;
    }
}

}  // namespace

int velmora_file_create(const char* path)
{
    if (!HasPath(path)) return -1;
    // 0600 applies only when the file is new, and the umask may narrow it. An existing file keeps
    // its permissions while it is emptied.
    const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kFilePermissions);
    if (fd < 0) print_msg(__FILE__, __LINE__, "create file=%s failed, code=%d", path, errno);
    return fd;
}

int velmora_file_open(const char* path, unsigned short mode)
{
    if (!HasPath(path)) return -1;
    if (mode == kCreateMode) return velmora_file_create(path);
    const int flags = OpenFlags(mode);
    if (flags < 0) return -1;
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0) {
        print_msg(__FILE__, __LINE__, "create file=%s failed, code=%d", path, errno);
        return -1;
    }
    // The exclusive lock is taken when free; a file someone else holds still opens.
    flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

int velmora_file_read(int fd, void* buffer, unsigned size, bool* /*eof*/)
{
    if (!IsValid(fd) || buffer == nullptr) return -1;
    // Answered before reading because a zero-size read returns 0, which the code below would
    // report as end of file.
    if (size == 0) return 0;
    ssize_t done = 0;
    // Only an interruption by a signal is retried; any other failure answers -1.
    do {
        done = read(fd, buffer, size);
    } while (done < 0 && errno == EINTR);
    if (done < 0) return -1;
    if (done == 0) {
        print_msg(__FILE__, __LINE__, "end of file");
        return -1;
    }
    return static_cast<int>(done);
}

int velmora_file_write(int fd, const void* data, unsigned length)
{
    if (!IsValid(fd) || data == nullptr) return -1;
    const char* bytes = static_cast<const char*>(data);
    unsigned written = 0;
    // Loops because write may accept fewer bytes than asked. A zero-byte write counts as failure,
    // so the loop cannot spin forever.
    while (written < length) {
        const ssize_t done = write(fd, bytes + written, length - written);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            print_msg(__FILE__, __LINE__, "write file error, code=%d", errno);
            return -1;
        }
        written += static_cast<unsigned>(done);
    }
    return static_cast<int>(written);
}

bool velmora_file_set_current_end(int fd)
{
    if (!IsValid(fd)) return false;
    // Cuts at the current offset, so a file rewritten shorter than before loses its old tail.
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(fd, position) != 0) {
        print_msg(__FILE__, __LINE__, "set file current end error, code=%d", errno);
        return false;
    }
    return true;
}

long long velmora_file_seek(int fd, long long offset, int whence)
{
    if (!IsValid(fd)) return -1;
    // whence goes to lseek unchanged; on POSIX, SEEK_SET, SEEK_CUR and SEEK_END are 0, 1 and 2.
    const off_t position = lseek(fd, static_cast<off_t>(offset), whence);
    if (position < 0) print_msg(__FILE__, __LINE__, "seek file error, code=%d", errno);
    return position;
}

void velmora_file_close(int fd)
{
    if (!IsValid(fd)) return;
    if (close(fd) != 0) print_msg(__FILE__, __LINE__, "close file error, code=%d", errno);
}

}  // namespace VelmoraBased
