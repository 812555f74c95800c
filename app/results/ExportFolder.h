// The dated folder a recovery writes into, and how it is made: relative to
// open folders (openat/mkdirat), missing folders only below the nearest one
// that exists, each made folder handed to the invoking user when running as
// administrator.
#pragma once

#include <string>

#include "ProductAdapter/CDRRecoveryDestination.h"

namespace VelmoraBased {
class VelmoraDateTime;
}

// destination + "/" (once) + "yyyy-MM-dd HH.mm.ss" + "/".
std::string DatedFolderText(const std::string& destination, const VelmoraBased::VelmoraDateTime& now);

// Opens the folder, making what is missing of it (mode 0755). Invalid for a
// relative path, a "." or ".." component, or a folder that cannot be made.
NORV::CDRUniqueFd MakeExportFolder(const std::string& folder);
