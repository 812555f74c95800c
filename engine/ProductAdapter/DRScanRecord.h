// A saved scan record: the results of one scan written to a file, so that
// they can be browsed and recovered later without scanning again while the
// same device is attached.
//
// Layout (little-endian):
//   offset  size  value
//   0       8     magic "TVRSCAN\0"
//   8       4     version, 4 (1 to 3 are still read)
//   12      4     header length, 24
//   16      8     body length: bytes between the header and the checksum
//   24      ...   body
//   end-4   4     CRC-32 (IEEE) of header and body
// Body:
//   device:     size in bytes (8), bytes per sector (4), medium UUID (16),
//               identifier length (4), identifier bytes, node length (4),
//               node bytes (the image's path or the device's number)
//   partitions: count (4), then per partition: start offset in bytes (8),
//               size in bytes (8), file-system type (4), bytes per sector (4),
//               volume serial or UUID (16)
//   scanned:    the partition the scan read, as a partition entry (40): a
//               listed partition, the whole-disk entry, or one a partition
//               search found
// Version 1 has neither node nor volume serials: its records do not say
// which of two alike disks they came from. Version 2 names the disk but not
// the partition scanned, so two partitions of one label share its records.
//   files:      count (8), then per file: saved id (8), saved parent id (8,
//               all ones for the top level), the record's 64-byte exchange
//               form, name length (4), custom-data length (4), the digest
//               of the file-system record the scan read for the file: hash
//               (8), offset on the device in bytes (8), length (4, 0 when
//               none was kept); then the UTF-8 name, the custom data
// Version 3 keeps no digests: its files are not compared with their
// records when they are copied.
// A parent is always a file that comes earlier in the record, so reading
// needs no second pass and no link can form a cycle.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FileInfo/DRRecordDigest.h"

namespace NORV {

inline constexpr std::array<uint8_t, 8> kScanRecordMagic = {'T', 'V', 'R', 'S', 'C', 'A', 'N', 0};
inline constexpr uint32_t kScanRecordVersion = 4;
inline constexpr uint32_t kScanRecordUndigestedVersion = 3;
inline constexpr uint32_t kScanRecordDiskOnlyVersion = 2;
inline constexpr uint32_t kScanRecordUnnamedVersion = 1;
inline constexpr size_t kScanRecordHeaderBytes = 24;
inline constexpr size_t kScanRecordChecksumBytes = 4;
inline constexpr size_t kScanRecordDeviceFixedBytes = 32;
inline constexpr size_t kScanRecordPartitionBytes = 40;
inline constexpr size_t kScanRecordUnnamedPartitionBytes = 24;
inline constexpr size_t kScanRecordFileFixedBytes = 108;
inline constexpr size_t kScanRecordUndigestedFileFixedBytes = 88;
inline constexpr size_t kScanRecordExchangeBytes = 64;
inline constexpr uint64_t kScanRecordNoParent = ~uint64_t(0);

// Caps of what one record may hold; anything larger is not a record we wrote.
inline constexpr uint32_t kScanRecordMaxIdentifierBytes = 4096;
inline constexpr uint32_t kScanRecordMaxPartitions = 4096;
inline constexpr uint32_t kScanRecordMaxNameBytes = 4096;
inline constexpr uint32_t kScanRecordMaxCustomBytes = 65536;
// The most a header, device, partition list and scanned partition can take.
inline constexpr size_t kScanRecordMaxDiskBytes = kScanRecordHeaderBytes + kScanRecordDeviceFixedBytes + 4 +
                                                  2 * kScanRecordMaxIdentifierBytes + 4 +
                                                  (kScanRecordMaxPartitions + 1) * kScanRecordPartitionBytes;

struct tagScanRecordDevice {
    uint64_t sizeBytes = 0;
    uint32_t bytesPerSector = 0;
    std::array<uint8_t, 16> mediaUuid{};
    std::string identifier;
    std::string node;  // empty in a record that does not name its disk

    bool operator==(const tagScanRecordDevice& other) const
    {
        return sizeBytes == other.sizeBytes && bytesPerSector == other.bytesPerSector && mediaUuid == other.mediaUuid &&
               identifier == other.identifier && node == other.node;
    }
};

struct tagScanRecordPartition {
    uint64_t startOffsetBytes = 0;
    uint64_t sizeBytes = 0;
    uint32_t fileSystemType = 0;
    uint32_t bytesPerSector = 0;
    std::array<uint8_t, 16> volumeUuid{};  // all zero when not known

    bool operator==(const tagScanRecordPartition& other) const
    {
        return startOffsetBytes == other.startOffsetBytes && sizeBytes == other.sizeBytes &&
               fileSystemType == other.fileSystemType && bytesPerSector == other.bytesPerSector &&
               volumeUuid == other.volumeUuid;
    }
};

struct tagScanRecordFile {
    uint64_t id = 0;
    uint64_t parentId = kScanRecordNoParent;
    std::array<uint8_t, kScanRecordExchangeBytes> exchange{};
    std::string name;
    std::vector<uint8_t> custom;
    tagRecordDigest digest;  // none in a record older than version 4
};

struct tagScanRecord {
    uint32_t version = kScanRecordVersion;  // as read; written always as the current one
    tagScanRecordDevice device;
    std::vector<tagScanRecordPartition> partitions;
    tagScanRecordPartition scanned;  // all zero in a record older than version 3
    std::vector<tagScanRecordFile> files;
};

// CRC-32 (IEEE 802.3, reflected, as zip and PNG use it).
uint32_t ScanRecordCrc32(const uint8_t* bytes, size_t length);

}  // namespace NORV
