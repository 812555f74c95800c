/*
 * Looks at paths, descriptors and mounts with stat, fstat, statfs and fstatfs, each run through
 * CallWithin so a look that hangs on a stopped mount is given up after the bound instead of
 * holding the caller. Descriptor looks run on a duplicate so a look left behind has a descriptor
 * of its own. PathMountAnswersWithin finds the path's mount in the mount table and asks only that
 * mount point.
 */
#include "diskarb/BoundedStat.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "BoundedCall.h"
#include "MountTable.h"
#include "OwnedDescriptor.h"
#include "blockio/BlockIo.h"

namespace diskarb {

std::optional<struct stat> StatWithin(const std::string& path, std::chrono::milliseconds within, int* error)
{
    struct tagLooked {
        int error = 0;
        struct stat status {};
    };
    const std::optional<tagLooked> looked = CallWithin<tagLooked>(path, within, [path] {
        tagLooked look;
        if (::stat(path.c_str(), &look.status) != 0) look.error = errno;
        return std::optional<tagLooked>(look);
    });
    // A look that did not come back reports ETIMEDOUT, so a caller can tell a hang from a failed
    // stat such as ENOENT.
    if (error != nullptr) *error = looked ? looked->error : ETIMEDOUT;
    if (!looked || looked->error != 0) return std::nullopt;
    return looked->status;
}

namespace {

// look(descriptor) of an open file, as CallWithin, on a descriptor of the
// look's own; kept under the path the descriptor was opened by.
template <typename Found>
std::optional<Found> LookAtFileWithin(int fd, std::chrono::milliseconds within,
                                      std::optional<Found> (*look)(int descriptor))
{
    if (fd < 0) return std::nullopt;
    auto own = std::make_shared<tagOwnedFd>();
    // The duplicate is shared with the look's thread, so a look that outlives the wait still reads
    // an open descriptor even after the caller closes fd.
    own->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own->fd < 0) return std::nullopt;
    const std::string path = blockio::NodePath(fd);
    // Keyed by the opened path, later looks at the same file answer nothing at once while one
    // hangs; a descriptor with no path is keyed by its number.
    return CallWithin<Found>(path.empty() ? "descriptor " + std::to_string(fd) : path, within,
                             [own, look] { return look(own->fd); });
}

std::optional<struct stat> FileStatus(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::nullopt;
    return status;
}

std::optional<struct statfs> FileSystemStatus(int fd)
{
    struct statfs status {};
    if (::fstatfs(fd, &status) != 0) return std::nullopt;
    return status;
}

}  // namespace

std::optional<struct stat> FileStatWithin(int fd, std::chrono::milliseconds within)
{
    return LookAtFileWithin<struct stat>(fd, within, FileStatus);
}

bool FileMountAnswersWithin(int fd, std::chrono::milliseconds within)
{
    return LookAtFileWithin<struct statfs>(fd, within, FileSystemStatus).has_value();
}

std::optional<uint64_t> DeviceSizeWithin(int fd, std::chrono::milliseconds within)
{
    const std::optional<struct stat> status = FileStatWithin(fd, within);
    if (!status) return std::nullopt;
    return blockio::DeviceSize(fd, *status);
}

bool MountAnswersWithin(const std::string& path, std::chrono::milliseconds within)
{
    return CallWithin<struct statfs>(
               path, within,
               [path]() -> std::optional<struct statfs> {
                   struct statfs status {};
                   if (::statfs(path.c_str(), &status) != 0) return std::nullopt;
                   return status;
               })
        .has_value();
}

bool PathMountAnswersWithin(const std::string& path, std::chrono::milliseconds within, const std::string& mountInfo)
{
    const std::vector<MountEntry> mounts = ReadMountTable(mountInfo);
    const MountEntry* mount = MountOfPath(mounts, path);
    // A path under no listed mount counts as answering, and only its own mount point is asked.
    return mount == nullptr || MountAnswersWithin(mount->mountPoint, within);
}

}  // namespace diskarb
