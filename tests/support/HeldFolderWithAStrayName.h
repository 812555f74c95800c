// A folder held open whose name no longer leads to it: the folder is removed
// while open, so the kernel shows it as "<path> (deleted)", and a link of
// that name leads to `elsewhere`. Anything that turns the descriptor back
// into a name ("/proc/self/fd/N" read as a link) lands elsewhere; what asks
// the descriptor itself lands on the folder.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "TestFolder.h"

class CHeldFolderWithAStrayName {
public:
    CHeldFolderWithAStrayName(const CTestFolder& parent, const std::string& elsewhere)
    {
        const std::string folder = parent.MakeFolder("held");
        m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_made = m_fd >= 0 && ::rmdir(folder.c_str()) == 0 &&
                 ::symlink(elsewhere.c_str(), (folder + " (deleted)").c_str()) == 0;
    }
    ~CHeldFolderWithAStrayName()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CHeldFolderWithAStrayName(const CHeldFolderWithAStrayName&) = delete;
    CHeldFolderWithAStrayName& operator=(const CHeldFolderWithAStrayName&) = delete;

    bool Made() const { return m_made; }
    // The name the recovery hands on for a folder it holds open.
    std::string HeldPath() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd = -1;
    bool m_made = false;
};
