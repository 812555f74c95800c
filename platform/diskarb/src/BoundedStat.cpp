#include "diskarb/BoundedStat.h"

#include <sys/statfs.h>

#include <cerrno>
#include <vector>

#include "BoundedCall.h"
#include "MountTable.h"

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
    if (error != nullptr) *error = looked ? looked->error : ETIMEDOUT;
    if (!looked || looked->error != 0) return std::nullopt;
    return looked->status;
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
    return mount == nullptr || MountAnswersWithin(mount->mountPoint, within);
}

}  // namespace diskarb
