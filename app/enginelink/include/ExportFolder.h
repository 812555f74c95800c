// The dated folder a recovery writes into: the recovery makes it once the
// nearest existing folder of the path is found off the scanned drive.
#pragma once

#include <string>

namespace VelmoraBased {
class VelmoraDateTime;
}

// destination + "/" (once) + "yyyy-MM-dd HH.mm.ss" + "/".
std::string DatedFolderText(const std::string& destination, const VelmoraBased::VelmoraDateTime& now);
