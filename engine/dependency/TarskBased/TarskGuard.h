// The guard of every engine boundary: whatever the body raises lands in the
// calling thread's exception record and the caller gets the failure value.
#pragma once

#include <string>
#include <utility>

#include "TarskBased/BaseException.h"

namespace TarskBased {

struct SourcePlace {
    int line;
    const char* file;
};

// Records the exception being handled; call only inside a catch block.
void RecordCaughtException(SourcePlace where) noexcept;

template <class Result, class Body>
Result Guarded(SourcePlace where, Result failure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        RecordCaughtException(where);
        return failure;
    }
}

// The calling thread's record as four lines of text; empty when it holds no error.
std::string GetLastTarskExpAsText();

// printf-style: format receives the file name, the line and the message, in
// that order. The result is at most 255 bytes. The format comes from code only.
std::string FormatTarskExp(const CBaseException& e, std::string format);

}  // namespace TarskBased

#define TARSK_HERE (::TarskBased::SourcePlace{__LINE__, __FILE__})

// Programming errors that must stop the program in every build type.
#define TARSK_CHECK(cond)                                                \
    do {                                                                 \
        if (!(cond)) ::TarskBased::FailCheck(#cond, __FILE__, __LINE__); \
    } while (0)

namespace TarskBased {
[[noreturn]] void FailCheck(const char* what, const char* file, int line) noexcept;
}
