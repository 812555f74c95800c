// The FAT32 BIOS parameter block: the 80 bytes from byte 11 of a FAT32 boot
// sector, as the Microsoft FAT32 File System Specification lays them out.
// Offsets below count from the block's start (boot-sector offset - 11):
//
//   offset  size  field
//   0       2     bytes per sector
//   2       1     sectors per cluster
//   3       2     reserved sectors (boot sector to first FAT)
//   5       1     number of FATs
//   8       2     total sectors when they fit 16 bits, else 0
//   10      1     media byte
//   13      2     sectors per track
//   15      2     heads
//   17      4     hidden sectors
//   21      4     total sectors when the 16-bit count is 0
//   25      4     sectors per FAT
//   33      4     root folder's first cluster
//   39      2     backup boot sector, counted from the volume start
//   41      12    reserved, zero
//   55      1     extended boot signature 0x29
//   56      4     volume serial number
//   60      11    volume label
//   71      8     file-system type text "FAT32   "
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ByteSpan.h"

namespace NORV {

enum class eFat32BpbCheck {
    Ok,
    TooShort,  // fewer than 80 bytes
};

class CDRFat32BpbView {
public:
    static constexpr size_t kSize = 80;
    // Where the block starts in the boot sector.
    static constexpr size_t kBootOffset = 11;

    static eFat32BpbCheck Check(ByteSpan bytes);
    static std::optional<CDRFat32BpbView> From(ByteSpan bytes);

    // Field offsets in the block, for readers and for writing a block back.
    static constexpr size_t kOffBytesPerSector = 0;
    static constexpr size_t kOffSectorsPerCluster = 2;
    static constexpr size_t kOffReservedSectors = 3;
    static constexpr size_t kOffFatCount = 5;
    static constexpr size_t kOffSmallTotalSectors = 8;
    static constexpr size_t kOffMedia = 10;
    static constexpr size_t kOffSectorsPerTrack = 13;
    static constexpr size_t kOffHeads = 15;
    static constexpr size_t kOffHiddenSectors = 17;
    static constexpr size_t kOffTotalSectors = 21;
    static constexpr size_t kOffSectorsPerFat = 25;
    static constexpr size_t kOffRootCluster = 33;
    static constexpr size_t kOffBackupBootSector = 39;
    static constexpr size_t kOffSerialNumber = 56;
    static constexpr size_t kOffLabel = 60;
    static constexpr size_t kLabelSize = 11;
    static constexpr size_t kOffReserved = 41;
    static constexpr size_t kReservedSize = 12;
    static constexpr size_t kOffExtendedSignature = 55;
    static constexpr uint8_t kExtendedSignature = 0x29;
    static constexpr size_t kOffFileSystemType = 71;

    uint16_t BytesPerSector() const { return ReadLe16(m_bytes, kOffBytesPerSector); }
    uint8_t SectorsPerCluster() const { return m_bytes.data[kOffSectorsPerCluster]; }
    uint16_t ReservedSectors() const { return ReadLe16(m_bytes, kOffReservedSectors); }
    uint8_t FatCount() const { return m_bytes.data[kOffFatCount]; }
    uint8_t Media() const { return m_bytes.data[kOffMedia]; }
    uint16_t SectorsPerTrack() const { return ReadLe16(m_bytes, kOffSectorsPerTrack); }
    uint16_t Heads() const { return ReadLe16(m_bytes, kOffHeads); }
    uint32_t HiddenSectors() const { return ReadLe32(m_bytes, kOffHiddenSectors); }
    // mkfs.fat puts the count of a volume below 65536 sectors in the 16-bit
    // field, as FAT12 and FAT16 do, and systems mount such volumes: the 16-bit
    // count wins when it is set.
    uint32_t TotalSectors() const
    {
        const uint16_t small = ReadLe16(m_bytes, kOffSmallTotalSectors);
        return small != 0 ? small : ReadLe32(m_bytes, kOffTotalSectors);
    }
    uint32_t SectorsPerFat() const { return ReadLe32(m_bytes, kOffSectorsPerFat); }
    uint32_t RootCluster() const { return ReadLe32(m_bytes, kOffRootCluster); }
    uint16_t BackupBootSector() const { return ReadLe16(m_bytes, kOffBackupBootSector); }
    uint32_t SerialNumber() const { return ReadLe32(m_bytes, kOffSerialNumber); }
    uint8_t ExtendedSignature() const { return m_bytes.data[kOffExtendedSignature]; }
    // The file-system type text begins with "FAT32" (formatters pad it with blanks).
    bool NamesFat32() const;
    // The 12 reserved bytes after the backup boot sector field are zero.
    bool ReservedIsZero() const;
    // The label without its padding spaces.
    std::string Label() const;

private:
    explicit CDRFat32BpbView(ByteSpan bytes) : m_bytes(bytes) {}

    ByteSpan m_bytes;
};

}  // namespace NORV
