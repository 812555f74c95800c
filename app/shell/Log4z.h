// The user interface's log front end. Callers go through it, but nothing is
// written: the interface keeps no log of its own.
#pragma once

#include "ShellExport.h"

// The levels a line is logged at.
constexpr int kLog4zDebug = 1;
constexpr int kLog4zInfo = 2;

extern "C" {
SHELL_EXPORT void Log4zBegin(const char* folder, const char* fileName, int);
SHELL_EXPORT void Log4zFormat(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
SHELL_EXPORT void Log4zEnd();
}
