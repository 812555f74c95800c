// The dated folder a recovery writes into, and how the single-file copy gets
// it: the nearest existing folder of the path is checked against the scanned
// drive first, and only then is what is missing made below it, relative to
// open folders, with the invoking user's rights when running as root.
#pragma once

#include <string>

namespace NORV {
class CDRRecoveryDestination;
class CDRUniqueFd;
}  // namespace NORV

namespace VelmoraBased {
class VelmoraDateTime;
}

// destination + "/" (once) + "yyyy-MM-dd HH.mm.ss" + "/".
std::string DatedFolderText(const std::string& destination, const VelmoraBased::VelmoraDateTime& now);

// The folder, made once the scan driver has found the destination's nearest
// existing folder off the scanned drive; invalid when it lies there (then
// onScannedDrive is set), when the scanned drive went, or it cannot be made
// or is not made within seconds (a destination that takes no writes; the
// destination is then left as if moved from).
NORV::CDRUniqueFd MakeExportFolder(NORV::CDRRecoveryDestination& destination, bool& onScannedDrive);
