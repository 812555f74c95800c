// Renames that never replace what holds the new name.
#pragma once

#include <string>

namespace noreplace {

// Gives the entry `from` the name `to`, both relative to the folder
// folderFd (AT_FDCWD: the working folder), unless `to` is in use: false
// with errno EEXIST then, false with errno set on any other failure, and
// never a replaced entry. The entry is renamed as it is: a link is not
// followed, a folder keeps its contents.
bool RenameNoReplace(int folderFd, const std::string& from, const std::string& to);

}  // namespace noreplace
