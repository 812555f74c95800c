// Programming errors inside the shared core: they stop the program in every
// build type, with the failed condition on the standard error stream.
#pragma once

#define BASECORE_CHECK(cond)                                           \
    do {                                                               \
        if (!(cond)) ::BaseCore::FailCheck(#cond, __FILE__, __LINE__); \
    } while (0)

namespace BaseCore {
[[noreturn]] void FailCheck(const char* what, const char* file, int line) noexcept;
}
