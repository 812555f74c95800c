// Error codes the engine records; they count up from 10021000.
#pragma once

#include <string>

namespace TarskBased {

enum eTarskError : int {
    kErrBadIndex = 10021000,
    kErrBadPointer = 10021003,
    kErrNotFound = 10021005,
    kErrNoMemory = 10021007,
    kErrGeneral = 10021008,
    kErrBadFileName = 10021010,
    kErrFileSystemCall = 10021013,
    kErrStdException = 10021015,
    kErrEndOfFile = 10021016,
    kErrProcessState = 10021019,
};

// "<operation>: errno: <n> <strerror(n)>", the form of every failed system call.
std::string WithSystemError(const std::string& operation, int err);

}  // namespace TarskBased
