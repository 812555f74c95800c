// For tests run as root on behalf of the user "nobody": a home of nobody's
// beside two folders of root's, one nobody may not enter and one nobody may
// enter but not write, with SUDO_UID naming nobody while the object lives.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "ScopedEnv.h"
#include "ScopedUserRights.h"
#include "TestFolder.h"

class CNobodyHome {
public:
    CNobodyHome()
    {
        chmod(m_base.Path().c_str(), 0755);
        m_made = MakeFolder(m_base.File("home"), 0755) && CScopedUserRights::HandOver(m_base.File("home")) &&
                 MakeFolder(m_base.File("root-only"), 0700) && MakeFolder(m_base.File("root-shared"), 0755);
        m_env.Set("PKEXEC_UID", nullptr);
        m_env.Set("SUDO_GID", nullptr);
        m_env.Set("SUDO_UID", std::to_string(CScopedUserRights::NobodyId()).c_str());
    }

    // False when the folders could not be made as asked.
    bool Made() const { return m_made; }
    std::string Home() const { return m_base.File("home"); }
    std::string RootOnly() const { return m_base.File("root-only"); }
    std::string RootShared() const { return m_base.File("root-shared"); }

    // A link of nobody's in the home to target; its path.
    std::string LinkInHome(const std::string& name, const std::string& target) const
    {
        const std::string link = Home() + "/" + name;
        if (symlink(target.c_str(), link.c_str()) != 0) return std::string();
        lchown(link.c_str(), CScopedUserRights::NobodyId(), CScopedUserRights::NobodyGroup());
        return link;
    }

    // Whether nothing at all, file or folder, lies in the folder.
    static bool Empty(const std::string& folder)
    {
        std::error_code error;
        return std::filesystem::is_empty(folder, error) && !error;
    }

    static uid_t Owner(const std::string& path)
    {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
    }

private:
    static bool MakeFolder(const std::string& path, mode_t mode)
    {
        return mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0;
    }

    CTestFolder m_base;
    CScopedEnv m_env;
    bool m_made = false;
};
