// Folder listings with wildcards, folder creation and removal, folder sizes.
// Text is UTF-8.
#pragma once

#include <memory>
#include <string>

namespace TarskBased {

// Listing state, owned by the caller from find_first to find_close.
struct find_data;

// Starts a listing of the entries of folder whose names match pattern and
// returns it on the first match; "." and ".." are never returned. Raises
// 10021008 when the folder cannot be opened or nothing matches, 10021005
// when only "." and ".." match. Neither argument may be null.
find_data* find_first(const char* folder, const char* pattern);
// Moves to the next match; false at the end and for null.
bool find_next(find_data* fd);
// The folder (ending with "/") followed by the entry's name.
std::string find_get_path(find_data* fd);
// A folder itself, not a symbolic link to one.
bool find_is_folder(find_data* fd);
void find_close(find_data* fd);

struct FindDataCloser {
    void operator()(find_data* fd) const { find_close(fd); }
};
// Scoped owners of a listing; release() takes it out.
using HandleKeeper = std::unique_ptr<find_data, FindDataCloser>;
using ObjectHandleKeeper = HandleKeeper;

// Case-insensitive wildcard match: "*" any run (also empty), "?" one character.
bool StrMatch(const char* name, const char* pattern);

// Creates the folder and every missing parent ("\" and "/" both separate).
// Raises 10021003 for null, 10021008 when a level cannot be made a folder.
void make_dir(const char* path);
// Deletes a folder with everything below it, or a single file. A symbolic
// link is removed itself, never followed. Never raises; a folder that cannot
// be removed is not recorded (file deletions inside record as file_delete).
void delete_dir(const char* path);
// Bytes of every file below folder (guarded, 0 on failure).
long long get_folder_size(const std::string& folder);

}  // namespace TarskBased
