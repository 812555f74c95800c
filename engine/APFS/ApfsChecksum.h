// The Fletcher-64 checksum of APFS objects (Apple File System Reference:
// "Object checksums"): over the object's little-endian 32-bit words after
// the 8-byte checksum field, modulo 2^32 - 1.
#pragma once

#include <cstdint>

#include "APFS/ApfsContainerTypes.h"
#include "ByteSpan.h"

namespace NORV {

// The checksum an object of these bytes (checksum field included) should carry.
uint64_t ApfsFletcher64(ByteSpan object);

// Whether blockSize bytes at object carry their own checksum; false for a
// null object or a block size outside 32 .. 65536 or not a multiple of 4.
extern "C" bool ApfsObjVerifyCheckSum(int64_t blockSize, apfs_obj_phys* object);

}  // namespace NORV
