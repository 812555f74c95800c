// A user as the user database knows them: what a process needs to act as
// that user (ids and groups) and to give a program the user's own setting
// (name and home folder).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace BaseCore {

struct tagUserAccount {
    uid_t uid = 0;
    gid_t gid = 0;  // the user's own group
    std::string name;
    std::string home;
    std::vector<gid_t> groups;  // every group the user belongs to, their own included
};

// Nothing when the database has no such user or their groups cannot be read.
std::optional<tagUserAccount> FindUserAccount(uid_t uid);

}  // namespace BaseCore
