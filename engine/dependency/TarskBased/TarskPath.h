// Path text of the engine (UTF-8, "/" separated; "\" also ends a folder in
// the name functions).
#pragma once

#include <string>

namespace TarskBased {

// Absolute canonical path. A path that does not exist yet is accepted: its
// existing part is resolved and the missing components follow unchanged
// (".." and "." among them applied as text). A final "/" is kept. Raises
// 10021008 "Can't expand path, path = ..." on any other failure.
std::string expand_path(const char* path);
// Ends the path with exactly one "/" (a final "\" becomes "/"); "" gives "/".
std::string include_path_backslash(const char* path);
// From the last "." when it follows the last "/" and "\"; else empty.
std::string extract_file_ext(const std::string& path);
// The expanded path up to and including its last "/". Raises as expand_path.
std::string extract_file_path(const std::string& path);
// The last component of the expanded path; guarded, empty on failure.
std::string extract_file_name(const std::string& path);
// Replaces the extension (see extract_file_ext), or appends ext when none.
std::string change_file_ext(const std::string& path, const std::string& ext);
// path = include_path_backslash(path) + name, and a final "/" when withSlash.
std::string& path_connect(std::string& path, const char* name, bool withSlash);
// Creates and returns a new empty file: the expanded name itself, else
// base_0.ext, base_1.ext ... Never hands back a name that already exists:
// raises 10021013 when no name could be created. Clears the record on success.
std::string GetUnicodeFileName(const std::string& name);
// $HOME; raises as get_environment_variable when it is not set.
std::string get_home_path();
// Full path of the running program; empty when it cannot be read.
std::string get_executable_path();

}  // namespace TarskBased
