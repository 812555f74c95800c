// How many of this process's descriptors are open on a file. The file is
// named by its identity, taken while it had a name, so a file removed or
// renamed since still counts.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <string>

struct tagFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

inline tagFileIdentity FileIdentityOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return tagFileIdentity{};
    return tagFileIdentity{st.st_dev, st.st_ino};
}

inline int DescriptorsOn(const tagFileIdentity& file)
{
    int count = 0;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return -1;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == own) continue;
        struct stat st {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::stat(link.c_str(), &st) == 0 && st.st_dev == file.device && st.st_ino == file.inode) ++count;
    }
    ::closedir(folder);
    return count;
}
