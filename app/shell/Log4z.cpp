/*
 * All three entry points return at once; the format and its arguments are never read.
 */
#include "Log4z.h"

void Log4zBegin(const char*, const char*, int) {}

void Log4zFormat(int, const char*, ...) {}

void Log4zEnd() {}
