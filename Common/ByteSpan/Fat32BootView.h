// FAT32 boot sector, after Microsoft's "FAT: General Overview of On-Disk
// Format"; all fields little-endian. The engine keeps and hands over the
// parameter block alone (the 80 bytes from byte 11), so the view holds that
// block and takes each field at its boot-sector offset:
//
//   offset size  field
//   11     2     bytes per sector
//   13     1     sectors per cluster
//   14     2     reserved sectors (boot sector to the first FAT)
//   16     1     number of FATs
//   17     2     root entries (FAT12 and FAT16 only)
//   19     2     total sectors when they fit 16 bits, else 0
//   21     1     media byte
//   22     2     sectors per FAT (FAT12 and FAT16 only)
//   24     2     sectors per track
//   26     2     heads
//   28     4     hidden sectors
//   32     4     total sectors when the 16-bit count is 0
//   36     4     sectors per FAT
//   44     4     root folder's first cluster
//   48     2     FSInfo sector, counted from the volume start
//   50     2     backup boot sector, counted from the volume start
//   52     12    reserved, zero
//   66     1     extended boot signature: 0x29 serial and label, 0x28 serial only
//   67     4     volume serial number
//   71     11    volume label
//   82     8     file-system type text "FAT32   "
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ByteSpan.h"

namespace ondisk {

// The first rule a boot sector or parameter block breaks, in the order the
// checks test them.
enum class eFat32BootCheck {
    Ok,
    TooShort,         // a sector below 512 bytes, a block below 80
    NoBootSignature,  // no 55 AA at its end
    NoJump,           // neither EB xx 90 nor E9 at its start
    BadSectorSize,    // bytes per sector not a power of two in 512..4096
    BadClusterSize,   // sectors per cluster not a power of two in 1..128
    NoReservedSectors,
    NoFats,
    FixedRootDirectory,  // root entries counted: FAT12 or FAT16
    SmallFatSize,        // the 16-bit FAT size is set: FAT12 or FAT16
    NoFatSize,           // the 32-bit FAT size is 0
    NoSectorCount,       // neither the 16- nor the 32-bit total is set
    DataPastEnd,         // the FATs reach the volume's last sector
};

class CFat32BootView {
public:
    // Where the parameter block lies in the boot sector.
    static constexpr size_t kBlockOffset = 11;
    static constexpr size_t kBlockBytes = 80;

    // Bytes only, on a whole boot sector: what tells a FAT32 boot sector
    // (the disk catalog's probe). FAT32 is told by its shape: no fixed root
    // directory, no 16-bit FAT size, a 32-bit FAT size.
    static eFat32BootCheck Check(ByteSpan bootSector);
    static std::optional<CFat32BootView> From(ByteSpan bootSector);
    // The parameter block a volume is built from: its sizes in range and the
    // volume it describes holding its FATs and data. No signature: the
    // engine keeps the block without its sector.
    static eFat32BootCheck CheckVolume(ByteSpan block);
    // The fields of a parameter block whatever their values (at least 80
    // bytes): the engine's volume takes a damaged block, with defaults for
    // the values out of range, and tells it bad.
    static std::optional<CFat32BootView> FromBlock(ByteSpan block);

    // The format's sector sizes: 512, 1024, 2048 or 4096 bytes.
    static constexpr bool IsSectorBytes(uint32_t bytes)
    {
        return bytes >= 512 && bytes <= 4096 && (bytes & (bytes - 1)) == 0;
    }
    // 1 to 128 sectors, a power of two: clusters of at most 512 KiB.
    static constexpr bool IsClusterSectors(uint32_t sectors)
    {
        return sectors != 0 && sectors <= 128 && (sectors & (sectors - 1)) == 0;
    }

    // Offsets in the block, for a volume writing its block back.
    static constexpr size_t kOffBytesPerSector = 0;
    static constexpr size_t kOffSectorsPerCluster = 2;
    static constexpr size_t kOffReservedSectors = 3;
    static constexpr size_t kOffFatCount = 5;
    static constexpr size_t kOffRootEntries = 6;
    static constexpr size_t kOffSmallTotalSectors = 8;
    static constexpr size_t kOffMedia = 10;
    static constexpr size_t kOffSmallFatSectors = 11;
    static constexpr size_t kOffSectorsPerTrack = 13;
    static constexpr size_t kOffHeads = 15;
    static constexpr size_t kOffHiddenSectors = 17;
    static constexpr size_t kOffTotalSectors = 21;
    static constexpr size_t kOffSectorsPerFat = 25;
    static constexpr size_t kOffRootCluster = 33;
    static constexpr size_t kOffFsInfoSector = 37;
    static constexpr size_t kOffBackupBootSector = 39;
    static constexpr size_t kOffReserved = 41;
    static constexpr size_t kReservedBytes = 12;
    static constexpr size_t kOffExtendedSignature = 55;
    static constexpr size_t kOffSerialNumber = 56;
    static constexpr size_t kOffLabel = 60;
    static constexpr size_t kLabelBytes = 11;
    static constexpr size_t kOffFileSystemType = 71;
    static constexpr uint8_t kExtendedSignature = 0x29;
    static constexpr uint8_t kSerialOnlySignature = 0x28;

    uint16_t BytesPerSector() const { return ReadLe16(m_block, kOffBytesPerSector); }
    uint8_t SectorsPerCluster() const { return m_block.data[kOffSectorsPerCluster]; }
    uint16_t ReservedSectors() const { return ReadLe16(m_block, kOffReservedSectors); }
    uint8_t FatCount() const { return m_block.data[kOffFatCount]; }
    uint8_t Media() const { return m_block.data[kOffMedia]; }
    uint16_t SectorsPerTrack() const { return ReadLe16(m_block, kOffSectorsPerTrack); }
    uint16_t Heads() const { return ReadLe16(m_block, kOffHeads); }
    uint32_t HiddenSectors() const { return ReadLe32(m_block, kOffHiddenSectors); }
    // mkfs.fat puts the count of a volume below 65536 sectors in the 16-bit
    // field, as FAT12 and FAT16 do, and systems mount such volumes: the
    // 16-bit count wins when it is set.
    uint32_t TotalSectors() const;
    uint32_t SectorsPerFat() const { return ReadLe32(m_block, kOffSectorsPerFat); }
    uint32_t RootCluster() const { return ReadLe32(m_block, kOffRootCluster); }
    uint16_t FsInfoSector() const { return ReadLe16(m_block, kOffFsInfoSector); }
    uint16_t BackupBootSector() const { return ReadLe16(m_block, kOffBackupBootSector); }
    uint8_t ExtendedSignature() const { return m_block.data[kOffExtendedSignature]; }
    bool HasSerial() const
    {
        return ExtendedSignature() == kExtendedSignature || ExtendedSignature() == kSerialOnlySignature;
    }
    bool HasLabel() const { return ExtendedSignature() == kExtendedSignature; }
    uint32_t SerialNumber() const { return ReadLe32(m_block, kOffSerialNumber); }
    ByteSpan SerialBytes() const { return m_block.Sub(kOffSerialNumber, 4); }
    // The 11 label bytes as stored, and the label without its padding.
    ByteSpan LabelBytes() const { return m_block.Sub(kOffLabel, kLabelBytes); }
    std::string Label() const;
    // The file-system type text begins with "FAT32" (formatters pad it with blanks).
    bool NamesFat32() const;
    // The 12 reserved bytes after the backup boot sector field are zero.
    bool ReservedIsZero() const;

private:
    explicit CFat32BootView(ByteSpan block) : m_block(block) {}

    ByteSpan m_block;
};

}  // namespace ondisk
