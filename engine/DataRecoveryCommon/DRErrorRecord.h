// Records a failure in the calling thread's exception record, where the
// engine's callers look for the reason a call failed.
#pragma once

#include <string>

namespace NORV {

// The file defaults to the caller's, so the record names where it failed.
void RecordError(int code, const std::string& message, int line, const char* file = __builtin_FILE());

}  // namespace NORV
