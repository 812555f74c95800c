// Programming errors of the interface-side library: they stop the program in
// every build type, with the failed condition on the standard error stream.
#pragma once

#define VELMORA_CHECK(cond)                                                \
    do {                                                                   \
        if (!(cond)) ::VelmoraBased::FailCheck(#cond, __FILE__, __LINE__); \
    } while (0)

namespace VelmoraBased {
[[noreturn]] void FailCheck(const char* what, const char* file, int line) noexcept;
}
