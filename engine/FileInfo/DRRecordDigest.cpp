#include "FileInfo/DRRecordDigest.h"

#include <cstring>

#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/IDRFileStream.h"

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

void KeepRecordDigest(IDRFileInfo& file, uint64_t deviceOffset, const uint8_t* bytes, uint64_t length)
{
    if (!bytes || length == 0 || length > kMaxRecordDigestBytes) return;
    file.SetRecordDigest({HashRecordBytes(bytes, length), deviceOffset, static_cast<uint32_t>(length)});
}

void KeepRecordDigest(IDRFileInfo& file, IDRFileStream& stream, uint64_t offset, const uint8_t* bytes, uint32_t length,
                      uint64_t bytesPerSector)
{
    if (length == 0 || bytesPerSector == 0 || offset > static_cast<uint64_t>(INT64_MAX) - length) return;
    const long long first = stream.GetSector(static_cast<long long>(offset));
    const long long last = stream.GetSector(static_cast<long long>(offset + length - 1));
    const uint64_t inSector = offset % bytesPerSector;
    // A record split over runs has no one place to read it again.
    if (first < 0 || last < first || static_cast<uint64_t>(last - first) != (inSector + length - 1) / bytesPerSector ||
        static_cast<uint64_t>(first) > (UINT64_MAX - inSector) / bytesPerSector)
        return;
    KeepRecordDigest(file, static_cast<uint64_t>(first) * bytesPerSector + inSector, bytes, length);
}

}  // namespace NORV
