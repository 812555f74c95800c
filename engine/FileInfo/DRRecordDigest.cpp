/*
 * Stores a digest of a file-system record on a file record in one of three ways: hashing raw
 * bytes, taking a hash already made, or first mapping a stream offset to a device offset through
 * the stream's sectors. Each path checks that the length is 1 to kMaxRecordDigestBytes before
 * SetRecordDigest.
 */
#include "FileInfo/DRRecordDigest.h"

#include "FileInfo/IDRFileInfo.h"
#include "FileSystemCommon/IDRFileStream.h"

namespace NORV {

void KeepRecordDigest(IDRFileInfo& file, uint64_t deviceOffset, const uint8_t* bytes, uint64_t length)
{
    if (!bytes || length == 0 || length > kMaxRecordDigestBytes) return;
    KeepHashedRecordDigest(file, deviceOffset, HashRecordBytes(bytes, length), length);
}

void KeepHashedRecordDigest(IDRFileInfo& file, uint64_t deviceOffset, uint64_t hash, uint64_t length)
{
    if (length == 0 || length > kMaxRecordDigestBytes) return;
    file.SetRecordDigest({hash, deviceOffset, static_cast<uint32_t>(length)});
}

void KeepRecordDigest(IDRFileInfo& file, IDRFileStream& stream, uint64_t offset, const uint8_t* bytes, uint32_t length,
                      uint64_t bytesPerSector)
{
    // Keeping offset + length at or below INT64_MAX lets both ends of the record convert to long
    // long for GetSector.
    if (length == 0 || bytesPerSector == 0 || offset > static_cast<uint64_t>(INT64_MAX) - length) return;
    const long long first = stream.GetSector(static_cast<long long>(offset));
    const long long last = stream.GetSector(static_cast<long long>(offset + length - 1));
    // For example, with 512-byte sectors, offset 1000 and length 100, inSector is 488 and the
    // record ends (488 + 99) / 512 = 1 sector later, so last must be exactly first + 1.
    const uint64_t inSector = offset % bytesPerSector;
    // A record split over runs has no one place to read it again.
    if (first < 0 || last < first || static_cast<uint64_t>(last - first) != (inSector + length - 1) / bytesPerSector ||
        static_cast<uint64_t>(first) > (UINT64_MAX - inSector) / bytesPerSector)
        return;
    // The device offset is the first sector's byte start plus the offset within it; the earlier
    // bound keeps this product and sum from overflowing.
    KeepRecordDigest(file, static_cast<uint64_t>(first) * bytesPerSector + inSector, bytes, length);
}

}  // namespace NORV
