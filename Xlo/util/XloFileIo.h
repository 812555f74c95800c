// Plain descriptor-level file calls; every failure answers -1. Descriptors
// are close-on-exec, so no child process inherits them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace xlo {

enum eFileOpenMode { OpenRead = 0, OpenWrite = 1, OpenReadWrite = 2 };

// Created or truncated, for reading and writing, permissions 0666 before umask.
int FileCreate(const std::string& path);
// Any other mode than the three is refused.
int FileOpen(const std::string& path, int mode);
ssize_t FileWrite(int fd, const void* data, size_t length);
off_t FileSeek(int fd, off_t offset, int whence);
void FileClose(int fd);

}  // namespace xlo
