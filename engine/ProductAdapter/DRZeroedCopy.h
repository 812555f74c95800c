// Whether a copy holds nothing of its file. Blocks a device discarded (TRIM
// on SSDs and cards) or a wipe of free space read as zeros, without any
// error and under records that did not change: a copy of them would pass for
// the file.
#pragma once

#include <cstddef>
#include <string>

#include "ProductAdapter/DRBlockCopy.h"

namespace NORV {

// True for a copy of a file of more than zero bytes whose every byte read is
// zero, and for one of a format whose head the carver knows (by the name's
// extension) when its first sector is zeros and holds no such head. A copy
// with real bytes in it is not judged here.
bool HoldsNothing(const tagCopiedBytes& copied, unsigned long long fileBytes, const std::string& name);
// The same for a whole file read into memory.
bool HoldsNothing(const unsigned char* bytes, size_t length, const std::string& name);

}  // namespace NORV
