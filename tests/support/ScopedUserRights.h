// Runs part of a test with a plain user's rights when the test runs as root:
// while the object lives, the real and effective user and group ids of the
// calling thread are nobody's and no supplementary group is kept, so every
// thread and program it starts meanwhile runs without administrator rights.
// Root stays only as the saved id and comes back when the object goes.
// Without root nothing changes.
//
// Only the calling thread changes: the C library's change reaches every
// thread of the process and waits for each, and a look left behind on a
// mount whose daemon stopped never takes its turn.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

class CScopedUserRights {
public:
    CScopedUserRights()
    {
        if (geteuid() != 0) return;
        const int count = getgroups(0, nullptr);
        m_groups.resize(count > 0 ? static_cast<size_t>(count) : 0);
        if (count > 0 && getgroups(count, m_groups.data()) != count) m_groups.clear();
        m_dropped = syscall(SYS_setgroups, 0, nullptr) == 0 &&
                    syscall(SYS_setresgid, NobodyGroup(), NobodyGroup(), 0) == 0 &&
                    syscall(SYS_setresuid, NobodyId(), NobodyId(), 0) == 0;
    }
    ~CScopedUserRights()
    {
        if (!m_dropped) return;
        if (syscall(SYS_setresuid, 0, 0, 0) != 0 || syscall(SYS_setresgid, 0, 0, 0) != 0 ||
            syscall(SYS_setgroups, m_groups.size(), m_groups.data()) != 0) {
            _exit(3);  // a test process must never go on half dropped
        }
    }
    CScopedUserRights(const CScopedUserRights&) = delete;
    CScopedUserRights& operator=(const CScopedUserRights&) = delete;

    // True when the ids were changed (the test runs as root).
    bool Dropped() const { return m_dropped; }
    // The user and group the rights go to; files the dropped test must write
    // are handed to it.
    static uid_t NobodyId()
    {
        const passwd* nobody = getpwnam("nobody");
        return nobody != nullptr ? nobody->pw_uid : 65534;
    }
    // Gives a file or folder to that user when the test runs as root; true
    // when it is usable by the dropped test afterwards.
    static bool HandOver(const std::string& path)
    {
        return geteuid() != 0 || chown(path.c_str(), NobodyId(), NobodyGroup()) == 0;
    }
    static gid_t NobodyGroup()
    {
        const passwd* nobody = getpwnam("nobody");
        return nobody != nullptr ? nobody->pw_gid : 65534;
    }

private:
    std::vector<gid_t> m_groups;
    bool m_dropped = false;
};
