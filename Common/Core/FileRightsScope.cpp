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

// Capabilities are per thread on Linux; the raw calls with no process id act
// on the calling thread.
bool ThreadCapabilities(ThreadCapabilitySets& sets)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, sets.data()) == 0;
}

bool SetThreadCapabilities(const ThreadCapabilitySets& sets)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, sets.data()) == 0;
}

// The sets with nothing effective; the permitted ones stay, to be taken back.
ThreadCapabilitySets WithoutEffective(ThreadCapabilitySets sets)
{
    for (__user_cap_data_struct& set : sets) set.effective = 0;
    return sets;
}

// setfsuid and setfsgid answer the previous value even when they fail; an
// invalid id changes nothing and tells the present one.
uid_t CurrentFsUid() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }
gid_t CurrentFsGid() { return static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1))); }

}  // namespace

tagFileRights UserFileRights(uid_t uid, gid_t gid)
{
    const std::optional<tagUserAccount> account = FindUserAccount(uid);
    if (!account) return tagFileRights{uid, gid, {gid}};
    return tagFileRights{uid, account->gid, account->groups};
}

std::optional<tagFileRights> InvokingUserFileRights()
{
    const std::optional<tagInvokingUser> user = InvokingUser();
    if (!user) return std::nullopt;
    return UserFileRights(user->uid, user->gid);
}

CFileRightsScope::CFileRightsScope(const std::optional<tagFileRights>& rights) { m_held = !rights || Switch(*rights); }

CFileRightsScope::~CFileRightsScope() { Restore(); }

bool CFileRightsScope::Switch(const tagFileRights& rights)
{
    if (!ThreadGroups(m_savedGroups) || !ThreadCapabilities(m_savedCapabilities)) return false;
    m_savedUid = CurrentFsUid();
    m_savedGid = CurrentFsGid();
    m_switched = true;
    // The groups and the group first: changing them needs root's rights,
    // which a file-system user other than root drops.
    if (!SetThreadGroups(rights.groups)) return false;
    setfsgid(rights.gid);
    if (CurrentFsGid() != rights.gid) return false;
    setfsuid(rights.uid);
    return CurrentFsUid() == rights.uid && SetThreadCapabilities(WithoutEffective(m_savedCapabilities));
}

void CFileRightsScope::Restore()
{
    if (!m_switched) return;
    // The capabilities first: with them the thread may set its ids and groups again.
    SetThreadCapabilities(m_savedCapabilities);
    setfsuid(m_savedUid);
    setfsgid(m_savedGid);
    SetThreadGroups(m_savedGroups);
    m_switched = false;
}

}  // namespace BaseCore
