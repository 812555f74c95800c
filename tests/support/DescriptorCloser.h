// Closes a descriptor at the end of the scope; a failed open's -1 is left alone.
#pragma once

#include <unistd.h>

struct DescriptorCloser {
    int fd;
    ~DescriptorCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};
