#include "Core/FileRightsScope.h"

#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Core/InvokingUser.h"
#include "Core/UserAccount.h"

namespace BaseCore {

namespace {

// glibc's getgroups and setgroups act on every thread of the process; the
// raw calls act on the calling thread alone.
bool ThreadGroups(std::vector<gid_t>& groups)
{
    const long count = syscall(SYS_getgroups, 0, nullptr);
    if (count < 0) return false;
    groups.resize(static_cast<size_t>(count));
    return syscall(SYS_getgroups, count, groups.data()) == count;
}

bool SetThreadGroups(const std::vector<gid_t>& groups)
{
    return syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
}

// setfsuid and setfsgid answer the previous value even when they fail; an
// invalid id changes nothing and tells the present one.
uid_t CurrentFsUid() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }
gid_t CurrentFsGid() { return static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))); }

}  // namespace

tagFileRights UserFileRights(uid_t uid, gid_t gid)
{
    tagFileRights rights{uid, gid, {gid}};
    const std::optional<tagUserAccount> account = FindUserAccount(uid);
    if (account) rights.groups = account->groups;
    return rights;
}

std::optional<tagFileRights> InvokingUserFileRights()
{
    const std::optional<tagInvokingUser> user = InvokingUser();
    if (!user) return std::nullopt;
    return UserFileRights(user->uid, user->gid);
}

CFileRightsScope::CFileRightsScope(const std::optional<tagFileRights>& rights)
{
    m_held = !rights || Switch(*rights);
}

CFileRightsScope::~CFileRightsScope() { Restore(); }

bool CFileRightsScope::Switch(const tagFileRights& rights)
{
    if (!ThreadGroups(m_savedGroups)) return false;
    m_savedUid = CurrentFsUid();
    m_savedGid = CurrentFsGid();
    m_switched = true;
    // The groups and the group first: changing them needs root's rights,
    // which a file-system user other than root drops.
    if (!SetThreadGroups(rights.groups)) return false;
    setfsgid(rights.gid);
    if (CurrentFsGid() != rights.gid) return false;
    setfsuid(rights.uid);
    return CurrentFsUid() == rights.uid;
}

void CFileRightsScope::Restore()
{
    if (!m_switched) return;
    // The user first: back to root, the thread has its rights to set groups again.
    setfsuid(m_savedUid);
    setfsgid(m_savedGid);
    SetThreadGroups(m_savedGroups);
    m_switched = false;
}

}  // namespace BaseCore
