// The calls that change a recovery's destination: the destination makes
// them through here, each as a destination call. The system's own unless
// a test installs others, to act right before or after one (hold the
// volume's writes under it, put another user's folder where one was made).
#pragma once

#include <sys/types.h>

#include <string>

namespace NORV {

// An entry left null is the system's own call.
struct tagDestinationChanges {
    int (*makeFolder)(int folderFd, const char* name, mode_t mode) = nullptr;  // mkdirat
    // openat of a new file, with its mode.
    int (*createFile)(int folderFd, const char* name, int flags, mode_t mode) = nullptr;
    ssize_t (*write)(int fd, const void* bytes, size_t length) = nullptr;
    // A rename that never replaces (noreplace::RenameNoReplace).
    bool (*rename)(int folderFd, const std::string& from, const std::string& to) = nullptr;
    int (*remove)(int folderFd, const char* name, int flags) = nullptr;  // unlinkat
};

// Installs all calls at once.
void SetDestinationChanges(const tagDestinationChanges& changes);
// Every entry set: the installed call, else the system's.
tagDestinationChanges GetDestinationChanges();

}  // namespace NORV
