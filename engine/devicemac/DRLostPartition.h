// Records and tests of the lost-partition search: a candidate's table entry,
// the boot-parameter copy kept of each found partition, the boot-sector
// tests over one sector and the relation between two found partitions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NORV {

class CDRSectorReader;
class IDRInformation;

enum ePartitionTypeByte : uint8_t {
    kPartitionTypeNtfs = 0x07,
    kPartitionTypeFat32 = 0x0B,
    kPartitionTypeExfat = 0xFD,
};

struct tagDISK_PARTITION_TABLE_EX {
    uint32_t reserved;
    uint8_t type;
    uint64_t startSector;
    uint64_t sectorCount;
};

// 80 bytes of the boot sector: from offset 11 for FAT32 and NTFS, from 64
// for exFAT.
struct tagFAT32_BPB {
    uint8_t bytes[80];
};
struct tagNTFS_BPB {
    uint8_t bytes[80];
};
struct tagExFat_BPB {
    uint8_t bytes[80];
};

struct LOST_PARTITION_PARA {
    uint64_t reserved;
    tagDISK_PARTITION_TABLE_EX entry;
    uint8_t boot[80];
};
static_assert(sizeof(tagDISK_PARTITION_TABLE_EX) == 24, "natural alignment");
static_assert(sizeof(LOST_PARTITION_PARA) == 112, "natural alignment");

// Where the boot-parameter copy starts in the boot sector.
constexpr size_t kFatNtfsCopyOffset = 11;
constexpr size_t kExfatCopyOffset = 64;
constexpr size_t kBootCopyBytes = 80;

// Each tests one sector: `sector` when given (bytesPerSector bytes), else the
// sector at the entry's start read through `reader`. On success the copy is
// filled and, with fromScan, the entry takes the volume's sector count.
bool GetFat32BootSector(CDRSectorReader* reader, tagDISK_PARTITION_TABLE_EX& entry, tagFAT32_BPB& bpb,
                        unsigned bytesPerSector, const unsigned char* sector, bool fromScan);
bool GetNtfsBootSector(CDRSectorReader* reader, tagDISK_PARTITION_TABLE_EX& entry, tagNTFS_BPB& bpb,
                       unsigned bytesPerSector, const unsigned char* sector, bool fromScan);
// A sector read from the disk that fails only the cluster-count rule is
// retried with the backup boot sector 12 sectors further.
bool GetExFatBootSector(CDRSectorReader* reader, tagDISK_PARTITION_TABLE_EX& entry, tagExFat_BPB& bpb,
                        unsigned bytesPerSector, const unsigned char* sector, bool fromScan);

// Relation of a candidate to a known partition: -1 unrelated, 1 at the
// known one's position (or its backup's) with other parameters, 2 the same
// volume or its backup, 3 the same parameters elsewhere.
int CheckFindPartitionPub(const LOST_PARTITION_PARA& known, const LOST_PARTITION_PARA& candidate,
                          unsigned long long tolerance);

// Copies the partition ids a found partition keeps; nothing when either is null.
void CopyPartitionInfo(IDRInformation* target, IDRInformation* source);

// A copy's field, by its offset in the boot sector.
uint64_t BootField(const LOST_PARTITION_PARA& para, size_t bootOffset, size_t width);

}  // namespace NORV
