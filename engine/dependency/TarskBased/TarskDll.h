// Shared libraries loaded at run time. Paths are the caller's own: never one
// taken from input or from a folder a user can write to.
#pragma once

#include <string>

namespace TarskBased {

// Lazy binding; null when the library cannot be loaded. path must not be null.
void* load_dll(const char* path);
// Null when the symbol is missing or hModule is null. proc must not be null.
void* get_proc_addr(void* hModule, const char* proc);
// The system's result (0 on success). hModule must not be null.
int free_dll(void* hModule);
// Adds folder to LD_LIBRARY_PATH (for programs started later) unless it is
// already there.
void dll_set_load_path(const std::string& folder);

}  // namespace TarskBased
