// What a process run as root makes or opens on a user's behalf is made and
// opened with that user's own rights, so that a link the user planted leads
// only where the user could write anyway. The switch changes the calling
// thread's file-system identity alone (fsuid, fsgid and its own supplementary
// groups) and empties its effective capabilities, so that none of root's
// other powers (administration, tracing, the blocks a file system keeps for
// root) acts for the user meanwhile; the permitted ones stay for the way back.
// The other threads stay root, and root's is back when the scope ends.
#pragma once

#include <linux/capability.h>
#include <sys/types.h>

#include <array>
#include <optional>
#include <vector>

namespace BaseCore {

struct tagFileRights {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // supplementary groups, the user's own included
};

// A user's rights: their own group and groups from the user database, else
// the group given alone.
tagFileRights UserFileRights(uid_t uid, gid_t gid);

// The invoking user's rights (InvokingUser, UserFileRights). Nothing when
// there is no invoking user: the process then acts as itself.
std::optional<tagFileRights> InvokingUserFileRights();

// A thread's capability sets, as capget gives them.
using ThreadCapabilitySets = std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>;

class CFileRightsScope {
public:
    // Takes the rights on the calling thread; without rights nothing changes.
    explicit CFileRightsScope(const std::optional<tagFileRights>& rights);
    ~CFileRightsScope();
    CFileRightsScope(const CFileRightsScope&) = delete;
    CFileRightsScope& operator=(const CFileRightsScope&) = delete;

    // False when the rights could not be taken: nothing may be made then.
    bool Held() const { return m_held; }

private:
    bool Switch(const tagFileRights& rights);
    void Restore();

    bool m_held = false;
    bool m_switched = false;
    ThreadCapabilitySets m_savedCapabilities{};
    uid_t m_savedUid = 0;
    gid_t m_savedGid = 0;
    std::vector<gid_t> m_savedGroups;
};

}  // namespace BaseCore
