// What a scan keeps of the file-system record it read for a file (its
// directory entry, MFT record, inode or tree record): where the record lies
// on the device its file system reads and a hash of its bytes, so that a
// later copy can tell whether the record still stands there unchanged
// without a second scan. Files found without a record keep none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DataRecoveryCommon/DRRecordHash.h"

namespace NORV {

class IDRFileInfo;
class IDRFileStream;

struct tagRecordDigest {
    uint64_t hash = 0;
    uint64_t offsetBytes = 0;  // on the device the file's file system reads
    uint32_t lengthBytes = 0;  // 0: no record kept
};

// Records are at most 64 KiB (an MFT record's largest size); a longer
// length is a damaged field and keeps no digest.
inline constexpr uint32_t kMaxRecordDigestBytes = 0x10000;  // 64 KiB

// Keeps on `file` the digest of the `length` bytes at `deviceOffset`, which
// the scan read into `bytes`; nothing for a length out of range.
void KeepRecordDigest(IDRFileInfo& file, uint64_t deviceOffset, const uint8_t* bytes, uint64_t length);
// The same for bytes hashed (by HashRecordBytes) when they were read.
void KeepHashedRecordDigest(IDRFileInfo& file, uint64_t deviceOffset, uint64_t hash, uint64_t length);

// Keeps on `file` the digest of the `length` bytes at `offset` of `stream`,
// which the scan read into `bytes`; nothing when they do not lie in one run
// of device sectors of `bytesPerSector` bytes.
void KeepRecordDigest(IDRFileInfo& file, IDRFileStream& stream, uint64_t offset, const uint8_t* bytes, uint32_t length,
                      uint64_t bytesPerSector);

}  // namespace NORV
