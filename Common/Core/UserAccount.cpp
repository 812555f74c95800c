#include "Core/UserAccount.h"

#include <grp.h>
#include <pwd.h>

namespace BaseCore {

namespace {

// Enough for any entry the system's databases hold.
constexpr size_t kEntryBytes = 16384;
constexpr int kFirstGroupGuess = 64;

bool ReadGroups(const char* name, gid_t gid, std::vector<gid_t>& groups)
{
    int count = kFirstGroupGuess;
    groups.resize(static_cast<size_t>(count));
    // A user in more groups than guessed gets the real count back.
    if (getgrouplist(name, gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(name, gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(static_cast<size_t>(count));
    return true;
}

}  // namespace

std::optional<tagUserAccount> FindUserAccount(uid_t uid)
{
    std::vector<char> buffer(kEntryBytes);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
    tagUserAccount account;
    account.uid = uid;
    account.gid = entry.pw_gid;
    account.name = entry.pw_name;
    account.home = entry.pw_dir;
    if (!ReadGroups(entry.pw_name, entry.pw_gid, account.groups)) return std::nullopt;
    return account;
}

}  // namespace BaseCore
