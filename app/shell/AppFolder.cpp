#include "AppFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Core/UniqueFd.h"
#include "noreplace/RenameNoReplace.h"

namespace {

// Someone who keeps replacing the name between our steps wins nothing but
// a missing folder.
constexpr int kAttempts = 4;
constexpr int kMaxAsideNames = 99;

std::string Refusal(const struct stat& info)
{
    if (!S_ISDIR(info.st_mode)) return S_ISLNK(info.st_mode) ? "is a link" : "is no folder";
    if (info.st_uid != 0 && info.st_uid != geteuid()) return "belongs to uid " + std::to_string(info.st_uid);
    // A sticky folder still lets others place new names in it.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "may be written by its group or others";
    return std::string();
}

// The renamed entry is left as it is: nothing in it is read or changed.
bool SetAside(int parent, const std::string& name, const std::string& shownPath, const std::string& why)
{
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        const std::string suffix = ".untrusted" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (noreplace::RenameNoReplace(parent, name, name + suffix)) {
            fprintf(stderr, "tolvarec: %s %s: set aside as %s%s, a new one made\n", shownPath.c_str(), why.c_str(),
                    shownPath.c_str(), suffix.c_str());
            return true;
        }
        if (errno == ENOENT) return true;  // gone meanwhile: the name is free
        if (errno != EEXIST && errno != ENOTEMPTY) return false;
    }
    return false;
}

}  // namespace

std::string AppFolderRefusal(int folder)
{
    struct stat info {};
    if (fstat(folder, &info) != 0) return "cannot be examined";
    return Refusal(info);
}

int OpenAppFolder(int parent, const std::string& name, const std::string& shownPath)
{
    if (parent < 0 || name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return -1;
    bool made = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        BaseCore::CUniqueFd folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::string why;
        if (folder.Get() >= 0) {
            struct stat info {};
            if (fstat(folder.Get(), &info) != 0) return -1;
            // A folder just made here may carry group bits from a default
            // access list of its parent: it is ours, so it is made private.
            if (made && info.st_uid == geteuid() && (info.st_mode & 077) != 0 && fchmod(folder.Get(), 0700) == 0)
                info.st_mode &= ~static_cast<mode_t>(077);
            why = Refusal(info);
            if (why.empty()) return folder.Release();
        } else if (errno == ENOENT) {
            if (mkdirat(parent, name.c_str(), 0700) == 0)
                made = true;
            else if (errno != EEXIST)
                return -1;
            continue;
        } else if (errno == ELOOP || errno == ENOTDIR) {
            struct stat info {};
            if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            why = Refusal(info);
            if (why.empty()) continue;  // a folder by now: look again
        } else {
            return -1;  // for one, root's own folder seen by an ordinary user
        }
        made = false;
        if (!SetAside(parent, name, shownPath, why)) return -1;
    }
    return -1;
}
