#include "DataRecoveryCommon/DRRecordHash.h"

#include <cstring>

namespace NORV {

namespace {

// 64-bit FNV-1a, taken a word at a time: a scan digests every record it
// files, so the hash must cost little next to reading it.
constexpr uint64_t kHashBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kHashPrime = 0x100000001B3ull;

uint64_t Mix(uint64_t hash, uint64_t word) { return (hash ^ word) * kHashPrime; }

}  // namespace

uint64_t HashRecordBytes(const uint8_t* bytes, size_t length)
{
    uint64_t hash = Mix(kHashBasis, length);
    size_t at = 0;
    for (; length - at >= 8; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + at, 8);
        hash = Mix(hash, word);
    }
    for (; at < length; ++at) hash = Mix(hash, bytes[at]);
    return hash;
}

}  // namespace NORV
