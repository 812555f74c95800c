/*
 * Every open goes through one helper. It refuses links and anything but a regular file, and it
 * checks the descriptor it got rather than the name again.
 */
#include "PrivateSettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Opens without following a link and without waiting on a named pipe.
BaseCore::CUniqueFd OpenRegular(const std::string& path, int flags)
{
    BaseCore::CUniqueFd fd(open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (fd.Get() >= 0 && (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))) fd.Reset(-1);
    return fd;
}

}  // namespace

bool MakeSettingsFilePrivate(const std::string& path)
{
    const BaseCore::CUniqueFd fd = OpenRegular(path, O_RDONLY | O_CREAT);
    struct stat info {};
    if (fd.Get() < 0 || fstat(fd.Get(), &info) != 0) return false;
    // For example, 0644 has 044 set, so it becomes 0644 & 0700 = 0600; a file already at 0600 is
    // left alone.
    return (info.st_mode & 077) == 0 || fchmod(fd.Get(), info.st_mode & 0700) == 0;
}

BaseCore::CUniqueFd OpenSettingsFile(const std::string& path) { return OpenRegular(path, O_RDONLY); }

// The descriptor must stay open while this name is used.
std::string OpenFileName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }
