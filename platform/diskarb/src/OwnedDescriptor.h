// A descriptor closed when its last holder goes: a call left behind on a
// disk that hangs keeps one of its own, closed whenever the call returns.
#pragma once

#include <unistd.h>

namespace diskarb {

struct tagOwnedFd {
    int fd = -1;
    tagOwnedFd() = default;
    tagOwnedFd(const tagOwnedFd&) = delete;
    tagOwnedFd& operator=(const tagOwnedFd&) = delete;
    ~tagOwnedFd()
    {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace diskarb
