// Entries of TOLVAREC_DISK_IMAGES that cannot be offered are told once per
// entry and reason in the program's run, on standard error and in the log:
// the catalog is made again at every refresh of the drive list.
#pragma once

#include <string>

namespace diskarb {

void ReportUnusableImage(const std::string& image, const std::string& reason);

}  // namespace diskarb
