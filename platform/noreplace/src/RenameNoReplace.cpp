#include "noreplace/RenameNoReplace.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace noreplace {
namespace {

// Errors of a file system that cannot rename without replacing.
bool CannotRenameSo(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Errors of a file system, or an entry, that takes no second link.
bool TakesNoLink(int error) { return error == EPERM || error == EOPNOTSUPP || error == EMLINK; }

// Holds the free name `to` with an empty entry that `from` may replace: a
// folder for a folder, a file for anything else. The kernel makes either
// only under a free name.
bool HoldName(int folderFd, const std::string& from, const std::string& to, bool& folder)
{
    struct stat entry {};
    if (fstatat(folderFd, from.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
    folder = S_ISDIR(entry.st_mode);
    if (folder) return mkdirat(folderFd, to.c_str(), 0700) == 0;
    const int held = openat(folderFd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (held < 0) return false;
    close(held);
    return true;
}

}  // namespace

// A file system that cannot rename so gets a second link, which the kernel
// makes only under a free name; one without links (FAT through some
// drivers), or a folder, gets the name held first by an empty entry of its
// own, which the rename then replaces.
bool RenameNoReplace(int folderFd, const std::string& from, const std::string& to)
{
    if (renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (!CannotRenameSo(errno)) return false;
    if (linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) == 0) {
        unlinkat(folderFd, from.c_str(), 0);
        return true;
    }
    if (!TakesNoLink(errno)) return false;
    bool folder = false;
    if (!HoldName(folderFd, from, to, folder)) return false;
    if (renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0) return true;
    const int error = errno;
    unlinkat(folderFd, to.c_str(), folder ? AT_REMOVEDIR : 0);
    errno = error;
    return false;
}

}  // namespace noreplace
