// Our own probe of the four file systems the engine reads: kind, label and
// identifier from the boot sector or container superblock and, for FAT32,
// exFAT and NTFS, from the one metadata block that holds the label.
#pragma once

#include <optional>
#include <string>

#include "ByteSource.h"
#include "diskarb/DiskCatalog.h"

namespace diskarb {

struct VolumeInfo {
    std::string kind;        // "msdos", "exfat", "ntfs", "apfs"
    std::string type;        // "MS-DOS (FAT32)", "ExFAT", "NTFS", "APFS"
    std::string label;       // UTF-8, trailing blanks removed
    Identifier uuid{};       // serial number bytes as stored (FAT32, exFAT: 4, NTFS: 8), APFS container UUID
    uint64_t sizeBytes = 0;  // the length the volume gives itself; 0 when it does not fit 64 bits
};

// count units of unitBytes; 0 when the product does not fit 64 bits.
uint64_t LengthBytes(uint64_t count, uint64_t unitBytes);

// volume holds the volume alone: offset 0 is its first byte; nothing past
// its size is read.
std::optional<VolumeInfo> ProbeVolume(const IByteSource& volume);

std::optional<VolumeInfo> ProbeFat32(const IByteSource& volume, ByteSpan boot);
std::optional<VolumeInfo> ProbeExfat(const IByteSource& volume, ByteSpan boot);
std::optional<VolumeInfo> ProbeNtfs(const IByteSource& volume, ByteSpan boot);
std::optional<VolumeInfo> ProbeApfs(ByteSpan boot);

// A serial number's or UUID's bytes as stored (at most 16), then zeros.
Identifier IdentifierOf(ByteSpan bytes);

// Label text of 8-bit directory names: printable ASCII kept, any other byte
// shown as "?", trailing blanks removed.
std::string ShortNameText(ByteSpan bytes);

// The first cluster of a directory, at most this many bytes, is searched for
// the volume label: the label entry comes first in practice.
constexpr size_t kMaxLabelSearchBytes = 64 * 1024;

}  // namespace diskarb
