/*
 * Computes the APFS object checksum, a Fletcher-64 over little-endian 32-bit words modulo
 * 0xFFFFFFFF, and checks a block against the value stored in its first 8 bytes.
 */
#include "APFS/ApfsChecksum.h"

namespace NORV {

namespace {

constexpr uint64_t kModulus = 0xFFFFFFFFull;
constexpr size_t kChecksumBytes = 8;
constexpr int64_t kLargestBlock = 65536;

}  // namespace

uint64_t ApfsFletcher64(ByteSpan object)
{
    uint64_t sum1 = 0, sum2 = 0;
    // Summing starts past the stored checksum; a tail shorter than 4 bytes is skipped.
    for (size_t i = kChecksumBytes; object.Fits(i, 4); i += 4) {
        sum1 = (sum1 + ReadLe32(object, i)) % kModulus;
        sum2 = (sum2 + sum1) % kModulus;
    }
    const uint64_t check1 = kModulus - ((sum1 + sum2) % kModulus);
    const uint64_t check2 = kModulus - ((sum1 + check1) % kModulus);
    // check2 goes in the high 32 bits, check1 in the low.
    return (check2 << 32) | check1;
}

extern "C" bool ApfsObjVerifyCheckSum(int64_t blockSize, apfs_obj_phys* object)
{
    // Refuses null objects and sizes below the header, above 64 KiB, or not a multiple of 4.
    if (!object || blockSize < static_cast<int64_t>(sizeof(apfs_obj_phys)) || blockSize > kLargestBlock ||
        blockSize % 4 != 0)
        return false;
    const ByteSpan bytes(reinterpret_cast<const uint8_t*>(object), static_cast<size_t>(blockSize));
    return ApfsFletcher64(bytes) == ReadLe64(bytes, 0);
}

}  // namespace NORV
