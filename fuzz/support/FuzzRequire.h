// A property a target checks beyond the sanitizers: when it does not hold,
// the target says which and aborts, so the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void FuzzRequire(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}
