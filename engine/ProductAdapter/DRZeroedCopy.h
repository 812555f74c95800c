// What zeros in a copy say. Blocks a device discarded (TRIM on SSDs and
// cards) or a wipe of free space read as zeros, without any error and under
// records that did not change: a copy of nothing else would pass for the
// file. Many real files open with zeros (page files, disk images, databases,
// padded audio), so zeros anywhere else say nothing.
#pragma once

#include <cstddef>
#include <string>

#include "ProductAdapter/DRBlockCopy.h"

namespace NORV {

// True for a copy of a file of more than zero bytes whose every byte read is
// zero: it holds nothing of its file. A copy with one byte that is not zero
// is never judged so.
bool HoldsNothing(const tagCopiedBytes& copied, unsigned long long fileBytes);
// The same for a whole file read into memory.
bool HoldsNothing(const unsigned char* bytes, size_t length);

// True for a copy that holds data but whose first sector reads as zeros where
// a file of its name must open with its format's tag: its head is gone.
bool HeadZeroed(const tagCopiedBytes& copied, const std::string& name);

}  // namespace NORV
