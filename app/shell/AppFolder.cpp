#include "AppFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Through a descriptor opened without following links, so a link put in
// place of the new folder is never what changes owner.
bool HandOver(const std::string& path, const BaseCore::tagInvokingUser& owner)
{
    int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    bool handed = fchown(folder, owner.uid, owner.gid) == 0;
    close(folder);
    return handed;
}

}  // namespace

bool MakeAppFolder(const std::string& path, const std::optional<BaseCore::tagInvokingUser>& owner)
{
    if (path.empty()) return false;
    size_t end = path.find_first_not_of('/');
    while (end != std::string::npos) {
        end = path.find('/', end);
        std::string prefix = path.substr(0, end);
        if (mkdir(prefix.c_str(), 0777) == 0) {
            if (owner && !HandOver(prefix, *owner)) return false;
        } else if (errno != EEXIST || !IsFolder(prefix)) {
            return false;
        }
        if (end != std::string::npos) end = path.find_first_not_of('/', end);
    }
    return IsFolder(path);
}
