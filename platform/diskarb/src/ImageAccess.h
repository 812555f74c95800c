// Whether the user on whose behalf a root process works may read a disk-image
// file they named: an image list carried in through sudo must not let them
// read, as root, a disk or file they could not read themselves.
#pragma once

#include <string>

namespace diskarb {

// True when this process does not run as root, or runs as root for nobody
// else (root logged in itself); otherwise whether the invoking user can open
// the file for reading. The kernel decides, for that user's ids and groups,
// every folder on the way and any access list included.
bool InvokingUserMayRead(const std::string& path);

}  // namespace diskarb
