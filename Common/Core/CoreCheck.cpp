/*
 * Prints the failed condition and its place on stderr, then aborts in every build.
 */
#include "Core/CoreCheck.h"

#include <cstdio>
#include <cstdlib>

namespace BaseCore {

void FailCheck(const char* what, const char* file, int line) noexcept
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace BaseCore
