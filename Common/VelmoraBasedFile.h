// Directories, paths, listings and sizes. Text is UTF-8 and goes to the system
// unchanged; null or empty text gives the empty or false result.
#pragma once

#include <string>

namespace VelmoraBased {

// Creates the folder and every missing parent ("\" and "/" both separate);
// true when the folder exists afterwards.
bool velmora_make_dir(const char* path);
bool velmora_dir_exists(const char* path);
// Exists and is not a folder.
bool velmora_file_exists(const char* path);
// The path must not be null or empty.
bool velmora_delete_file(const char* path);
// Neither path may be null or empty.
bool velmora_move_file(const char* from, const char* to);
// Deletes a folder with everything below it, or a single file. Symbolic links
// are removed, never followed.
void velmora_delete_dir(const char* path);

// Listing state, owned by the caller from velmora_find_first to velmora_find_close.
struct velmora_find_data;
// Positioned on the first entry whose name matches the wildcard pattern; null
// when the folder cannot be listed or nothing matches. "." and ".." are never
// listed.
velmora_find_data* velmora_find_first(const char* folder, const char* pattern);
bool velmora_find_next(velmora_find_data* find);
// The listed folder (ending in "/") followed by the entry's name.
std::string velmora_find_get_path(const velmora_find_data* find);
bool velmora_find_is_folder(const velmora_find_data* find);
void velmora_find_close(velmora_find_data* find);

// "" -> "/"; a final "/" or "\" becomes "/"; otherwise "/" is appended.
std::string velmora_include_path_backslash(const char* path);
// Absolute canonical path. For a path that does not exist: the canonical form
// of its existing part followed by every missing component ("." and ".."
// among them applied as text). A final "/" is kept. "" when the path cannot
// be resolved otherwise.
std::string velmora_expand_path(const char* path);
// From the last "." after the last "/" and "\", dot included; else "".
std::string velmora_extract_file_ext(const char* path);
// The expanded path after its last "/".
std::string velmora_extract_file_name(const char* path);
// The expanded path up to and including its last "/".
std::string velmora_extract_file_path(const char* path);
// "HOME", "" when unset.
std::string velmora_get_home_path();
// "" when it cannot be told.
std::string velmora_get_executable_path();

// 0 for null, empty or a path without status.
long long velmora_get_file_size(const char* path);
// All files below the folder; 0 when it cannot be listed.
long long velmora_get_folder_size(const char* path);

}  // namespace VelmoraBased
