/*
 * Checks whether the user who invoked a root process may read a path. It forks a child that takes
 * on that user's groups, gid and uid, then tries a read-only open. The child's exit code carries
 * the answer back to the parent, which waits for it.
 */
#include "ImageAccess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "Core/InvokingUser.h"
#include "Core/UserAccount.h"

namespace diskarb {

namespace {

// Runs in the child of a possibly threaded process: system calls only.
[[noreturn]] void TryAsUser(const BaseCore::tagInvokingUser& user, const std::vector<gid_t>& groups,
                            const char* path)
{
    // Groups go first, then gid, then uid: once the uid is dropped, the process may no longer
    // change its groups or gid.
    const bool became = setgroups(groups.size(), groups.data()) == 0 &&
                        setresgid(user.gid, user.gid, user.gid) == 0 &&
                        setresuid(user.uid, user.uid, user.uid) == 0;
    // O_NONBLOCK: a pipe named as an image must not hold the open.
    const bool opened = became && open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) >= 0;
    _exit(opened ? 0 : 1);
}

}  // namespace

bool InvokingUserMayRead(const std::string& path)
{
    if (geteuid() != 0) return true;
    const std::optional<BaseCore::tagInvokingUser> user = BaseCore::InvokingUser();
    if (!user) return true;
    const std::optional<BaseCore::tagUserAccount> account = BaseCore::FindUserAccount(user->uid);
    // With no account record, only the invoking user's primary group is used.
    const std::vector<gid_t> groups = account ? account->groups : std::vector<gid_t>{user->gid};
    const pid_t child = fork();
    if (child == 0) TryAsUser(*user, groups, path.c_str());
    if (child < 0) return false;
    int status = 0;
    // waitpid is retried on EINTR; any other failure counts as no access.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace diskarb
