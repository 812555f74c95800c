// Packs a folder into a new zip archive: one deflated entry per regular file
// and one per sub-folder, named by its path below the folder with "/"
// between components ("old/", "old/b.log"). Links are never followed and
// nothing but regular files and folders is read, so a link to a file
// elsewhere cannot pull that file into an archive that leaves the machine.
#pragma once

#include <string>

namespace xlo {

// Sub-folders deeper than this are left out: a bind mount can make a
// folder contain itself.
constexpr unsigned kMaxPackDepth = 32;

// 0, or -1 when the archive cannot be made or written. The archive must not
// exist yet; it is created with mode 0600, and removed again on failure.
// Entries that cannot be examined or opened are left out.
int PackFolder(const std::string& folder, const std::string& archive);

}  // namespace xlo
