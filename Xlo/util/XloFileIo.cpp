/*
 * Wraps open, write, lseek and close, adding close-on-exec and mapping the open mode to flags.
 */
#include "XloFileIo.h"

#include <fcntl.h>
#include <unistd.h>

namespace xlo {

int FileCreate(const std::string& path) { return open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0666); }

int FileOpen(const std::string& path, int mode)
{
    static const int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // The range test keeps mode a valid index into kFlags.
    if (mode < OpenRead || mode > OpenReadWrite) return -1;
    return open(path.c_str(), kFlags[mode] | O_CLOEXEC);
}

ssize_t FileWrite(int fd, const void* data, size_t length) { return write(fd, data, length); }

off_t FileSeek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }

void FileClose(int fd)
{
    if (fd >= 0) close(fd);
}

}  // namespace xlo
