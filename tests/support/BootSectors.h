// Hand-built boot sectors and container superblocks for tests: each sound
// as its formatter writes it, from a shape whose fields a test sets before
// building; a test about a damaged field changes that field afterwards.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "PutBytes.h"

namespace bootsectors {

inline void PutText(std::vector<uint8_t>& bytes, size_t offset, const char* text, size_t length)
{
    std::memcpy(bytes.data() + offset, text, length);
}

inline void PutBootSignature(std::vector<uint8_t>& bytes)
{
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
}

}  // namespace bootsectors

// A FAT32 boot sector, one sector of bytesPerSector bytes (at least 512).
struct tagFat32BootShape {
    uint16_t bytesPerSector = 512;
    uint8_t sectorsPerCluster = 8;
    uint16_t reservedSectors = 32;
    uint8_t fatCount = 2;
    uint32_t totalSectors = 1000000;
    uint32_t sectorsPerFat = 1000;
    uint32_t rootCluster = 2;
    uint16_t backupBootSector = 6;
    uint32_t serial = 0x1234ABCD;
    const char* label = "NO NAME    ";  // 11 bytes
};

inline std::vector<uint8_t> MakeFat32Boot(const tagFat32BootShape& shape = tagFat32BootShape())
{
    std::vector<uint8_t> boot(std::max<size_t>(shape.bytesPerSector, 512), 0);
    bootsectors::PutText(boot, 0, "\xEB\x58\x90MSDOS5.0", 11);
    PutLe16(boot, 11, shape.bytesPerSector);
    boot[13] = shape.sectorsPerCluster;
    PutLe16(boot, 14, shape.reservedSectors);
    boot[16] = shape.fatCount;
    boot[21] = 0xF8;
    PutLe16(boot, 24, 63);
    PutLe16(boot, 26, 255);
    PutLe32(boot, 32, shape.totalSectors);
    PutLe32(boot, 36, shape.sectorsPerFat);
    PutLe32(boot, 44, shape.rootCluster);
    PutLe16(boot, 48, 1);  // the information sector
    PutLe16(boot, 50, shape.backupBootSector);
    boot[64] = 0x80;  // drive number
    boot[66] = 0x29;  // serial and label follow
    PutLe32(boot, 67, shape.serial);
    bootsectors::PutText(boot, 71, shape.label, 11);
    bootsectors::PutText(boot, 82, "FAT32   ", 8);
    bootsectors::PutBootSignature(boot);
    return boot;
}

// An exFAT main boot sector, one sector of 2^sectorShift bytes (512 when
// the shift is out of range).
struct tagExfatBootShape {
    uint8_t sectorShift = 9;
    uint8_t clusterShift = 3;
    uint64_t partitionOffset = 2048;
    uint64_t volumeLength = 131072;
    uint32_t fatOffset = 2048;
    uint32_t fatLength = 128;
    uint32_t heapOffset = 4096;
    uint32_t clusterCount = 15872;
    uint32_t rootCluster = 5;
    uint32_t serial = 0x1234ABCD;
};

inline std::vector<uint8_t> MakeExfatBoot(const tagExfatBootShape& shape = tagExfatBootShape())
{
    const bool inRange = shape.sectorShift >= 9 && shape.sectorShift <= 12;
    std::vector<uint8_t> boot(inRange ? size_t{1} << shape.sectorShift : 512, 0);
    bootsectors::PutText(boot, 0,
                         "\xEB\x76\x90"
                         "EXFAT   ",
                         11);
    PutLe64(boot, 0x40, shape.partitionOffset);
    PutLe64(boot, 0x48, shape.volumeLength);
    PutLe32(boot, 0x50, shape.fatOffset);
    PutLe32(boot, 0x54, shape.fatLength);
    PutLe32(boot, 0x58, shape.heapOffset);
    PutLe32(boot, 0x5C, shape.clusterCount);
    PutLe32(boot, 0x60, shape.rootCluster);
    PutLe32(boot, 0x64, shape.serial);
    PutLe16(boot, 0x68, 0x0100);  // revision 1.0
    boot[0x6C] = shape.sectorShift;
    boot[0x6D] = shape.clusterShift;
    boot[0x6E] = 1;  // one FAT
    boot[0x6F] = 0x80;
    bootsectors::PutBootSignature(boot);
    return boot;
}

// An NTFS boot sector, one sector of bytesPerSector bytes (at least 512).
struct tagNtfsBootShape {
    uint16_t bytesPerSector = 512;
    uint8_t sectorsPerCluster = 8;
    uint64_t totalSectors = 32767;
    uint64_t mftCluster = 4;
    uint64_t mirrorCluster = 2047;
    uint8_t recordSize = 0xF6;  // 2^10 bytes
    uint64_t serial = 0x1122334455667788ull;
};

inline std::vector<uint8_t> MakeNtfsBoot(const tagNtfsBootShape& shape = tagNtfsBootShape())
{
    std::vector<uint8_t> boot(std::max<size_t>(shape.bytesPerSector, 512), 0);
    bootsectors::PutText(boot, 0, "\xEB\x52\x90NTFS    ", 11);
    PutLe16(boot, 0x0B, shape.bytesPerSector);
    boot[0x0D] = shape.sectorsPerCluster;
    boot[0x15] = 0xF8;
    PutLe16(boot, 0x18, 63);
    PutLe16(boot, 0x1A, 255);
    PutLe32(boot, 0x24, 0x00800080);
    PutLe64(boot, 0x28, shape.totalSectors);
    PutLe64(boot, 0x30, shape.mftCluster);
    PutLe64(boot, 0x38, shape.mirrorCluster);
    boot[0x40] = shape.recordSize;
    boot[0x44] = 1;  // one cluster an index record
    PutLe64(boot, 0x48, shape.serial);
    bootsectors::PutBootSignature(boot);
    return boot;
}

// An APFS container superblock in a 4 KiB block: a container of 32768
// blocks whose checkpoint descriptor area is 16 blocks from block 1, not
// contiguous, with one volume in its last slot.
inline std::vector<uint8_t> MakeApfsSuperblock()
{
    std::vector<uint8_t> bytes(4096, 0);
    PutLe32(bytes, 24, 0x80000001);  // ephemeral container superblock
    bootsectors::PutText(bytes, 32, "NXSB", 4);
    PutLe32(bytes, 36, 4096);
    PutLe64(bytes, 40, 32768);
    PutLe32(bytes, 104, 0x80000010);  // 16 blocks, not contiguous
    PutLe32(bytes, 108, 0x80000020);
    PutLe64(bytes, 112, 1);
    PutLe32(bytes, 140, 2);
    PutLe64(bytes, 160, 20000);
    PutLe32(bytes, 180, 100);
    PutLe64(bytes, 184 + 8 * 99, 1026);
    return bytes;
}
