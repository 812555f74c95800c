/*
 * Tests one sector as a FAT32, NTFS or exFAT boot sector, either bytes the caller passes or a
 * sector read at the entry's start, and on success copies 80 bytes of boot parameters into the
 * caller's record. A failed read yields an empty span, which fails the signature test, so every
 * test then returns false. The copies are later read field by field through BootField.
 * CheckFindPartitionPub uses that to tell a candidate that is the same volume as a known one, or
 * its backup boot sector, from one that is unrelated.
 */
#include "devicemac/DRLostPartition.h"

#include <cstring>
#include <string>
#include <vector>

#include "DataRecoveryCommon/DRInformationIds.h"
#include "DataRecoveryCommon/DRPartitionInfoCopy.h"
#include "DataRecoveryCommon/IDRInformation.h"
#include "ExfatBootView.h"
#include "Fat32BootView.h"
#include "FileSystemCommon/CDRSectorReader.h"

namespace NORV {

namespace {

// The exact 32-bit value an NTFS candidate must hold at offset 36.
constexpr uint32_t kNtfsClusterMarker = 0x00800080;
// An exFAT sector count at or above 2^48 is refused, after the copy and count were already
// written.
constexpr uint64_t kExfatCountLimit = 1ULL << 48;
// Sectors from the main exFAT boot sector to its backup; used both by the retry and by the
// position test in CheckFindPartitionPub.
constexpr uint64_t kExfatBackupDistance = 12;
constexpr size_t kSignatureOffset = 510;

bool HasBootSignature(ByteSpan sector)
{
    // The size test comes first, so an empty span from a failed read is rejected before any byte
    // is touched.
    return sector.size >= 512 && sector.data[kSignatureOffset] == 0x55 && sector.data[kSignatureOffset + 1] == 0xAA;
}

bool AllZero(ByteSpan bytes)
{
    for (size_t i = 0; i < bytes.size; ++i) {
        if (bytes.data[i] != 0) return false;
    }
    return true;
}

// The sector given, or the one at `sectorNumber` read into `own`.
ByteSpan SectorOf(CDRSectorReader* reader, uint64_t sectorNumber, unsigned bytesPerSector, const unsigned char* given,
                  std::vector<uint8_t>& own)
{
    // Given bytes win and the reader is not used; a read result points into `own`, which must
    // outlive the returned span.
    if (given) return ByteSpan(given, bytesPerSector);
    if (!reader) return ByteSpan();
    own.assign(bytesPerSector, 0);
    if (!reader->Read(sectorNumber, 0, own.data(), own.size())) return ByteSpan();
    return ByteSpan(own);
}

enum class eExfatTest { Pass, ClusterCount, Fail };

// ClusterCount is returned only by the cluster-count rules, so that a caller can retry with the
// backup sector.
eExfatTest TestExfat(ByteSpan s, unsigned bps)
{
    if (!HasBootSignature(s)) return eExfatTest::Fail;
    const uint8_t sectorShift = s.data[108];
    const uint8_t clusterShift = s.data[109];
    if (!CExfatBootView::IsSectorShift(sectorShift) || (1u << sectorShift) != bps) return eExfatTest::Fail;
    if (!CExfatBootView::IsClusterShift(sectorShift, clusterShift)) return eExfatTest::Fail;
    if (s.data[1] != 0x76 || std::memcmp(s.data + 3, "EXFAT", 5) != 0) return eExfatTest::Fail;
    const eExfatBootCheck check = CExfatBootView::CheckVolume(s);
    const uint64_t clusters = ReadLe32(s, 92);
    const uint64_t volumeSectors = ReadLe64(s, 72);
    const uint64_t fatSectors = ReadLe32(s, 84);
    // These rules run before the `check != Ok` test, so a BadClusterCount verdict leads to a retry
    // rather than a plain failure. `volumeSectors < fatSectors` is tested before the subtraction
    // so it cannot wrap. Example: 1000 clusters at shift 3 cover 8000 sectors; with 10000 volume
    // sectors and 2500 FAT sectors, 8000 >= 7500 gives ClusterCount.
    if (check == eExfatBootCheck::BadClusterCount || clusters <= ReadLe32(s, 96) || volumeSectors < fatSectors ||
        (clusters << clusterShift) >= volumeSectors - fatSectors) {
        return eExfatTest::ClusterCount;
    }
    if (check != eExfatBootCheck::Ok) return eExfatTest::Fail;
    if (ReadLe32(s, 88) < static_cast<uint64_t>(ReadLe32(s, 80)) + fatSectors) return eExfatTest::Fail;
    return eExfatTest::Pass;
}

int NormalisedType(uint8_t type)
{
    // Folds related type bytes onto the NTFS and FAT32 codes, so the comparison goes by file
    // system.
    if (type == 0x17) return kPartitionTypeNtfs;
    if (type == 0x0C || type == 0x1B || type == 0x1C) return kPartitionTypeFat32;
    return type;
}

struct tagField {
    size_t offset;
    size_t width;
};

// Each row is a boot-sector offset and byte width; every offset lies inside the copy of its file
// system.
const tagField kExfatFields[] = {{64, 8}, {72, 8}, {108, 1}, {109, 1}, {80, 4}, {84, 4}, {88, 4}, {92, 4}, {96, 4}};
const tagField kFat32Fields[] = {{13, 1}, {16, 1}, {11, 2}, {17, 2}, {22, 2}, {28, 4}, {32, 4}, {36, 4}, {44, 4}};
const tagField kNtfsFields[] = {{48, 8}, {11, 2}, {13, 1}, {64, 4}};
const tagField kNtfsExactFields[] = {{56, 8}, {40, 8}};

template <size_t N>
bool SameFields(const LOST_PARTITION_PARA& a, const LOST_PARTITION_PARA& b, const tagField (&fields)[N])
{
    for (const tagField& f : fields) {
        if (BootField(a, f.offset, f.width) != BootField(b, f.offset, f.width)) return false;
    }
    return true;
}

}  // namespace

uint64_t BootField(const LOST_PARTITION_PARA& para, size_t bootOffset, size_t width)
{
    const size_t base = para.entry.type == kPartitionTypeExfat ? kExfatCopyOffset : kFatNtfsCopyOffset;
    // Offsets outside the 80-byte copy read as 0.
    if (bootOffset < base || bootOffset - base > kBootCopyBytes || width > kBootCopyBytes - (bootOffset - base)) {
        return 0;
    }
    uint64_t value = 0;
    // Little-endian: for FAT32, offset 11 width 2 gives boot[1] << 8 | boot[0].
    for (size_t i = width; i > 0; --i) value = (value << 8) | para.boot[bootOffset - base + i - 1];
    return value;
}

bool GetFat32BootSector(CDRSectorReader* reader, tagDISK_PARTITION_TABLE_EX& entry, tagFAT32_BPB& bpb,
                        unsigned bytesPerSector, const unsigned char* sector, bool fromScan)
{
    std::vector<uint8_t> own;
    const ByteSpan s = SectorOf(reader, entry.startSector, bytesPerSector, sector, own);
    if (!HasBootSignature(s) || std::memcmp(s.data + 82, "FAT32", 5) != 0) return false;
    const std::optional<CFat32BootView> view = CFat32BootView::FromBlock(s.Sub(kFatNtfsCopyOffset, kBootCopyBytes));
    if (!view || view->BytesPerSector() != bytesPerSector) return false;
    if (view->FatCount() != 1 && view->FatCount() != 2) return false;
    if (s.data[66] != 0x29 || s.data[2] != 0x90) return false;
    // A scan has no count yet, so the size limit binds only known entries; a total of 0 always
    // passes.
    if (view->TotalSectors() != 0 && view->TotalSectors() > entry.sectorCount && !fromScan) return false;
    if (s.data[25] != 0 || s.data[27] != 0 || !AllZero(s.Sub(52, 12))) return false;
    std::memcpy(bpb.bytes, s.data + kFatNtfsCopyOffset, kBootCopyBytes);
    // Takes 0 when the boot sector's total is 0.
    if (fromScan) entry.sectorCount = view->TotalSectors();
    return true;
}

bool GetNtfsBootSector(CDRSectorReader* reader, tagDISK_PARTITION_TABLE_EX& entry, tagNTFS_BPB& bpb,
                       unsigned bytesPerSector, const unsigned char* sector, bool fromScan)
{
    std::vector<uint8_t> own;
    const ByteSpan s = SectorOf(reader, entry.startSector, bytesPerSector, sector, own);
    if (!HasBootSignature(s) || ReadLe16(s, 11) != bytesPerSector || s.data[2] != 0x90) return false;
    if (ReadLe32(s, 36) != kNtfsClusterMarker) return false;
    std::memcpy(bpb.bytes, s.data + kFatNtfsCopyOffset, kBootCopyBytes);
    if (fromScan) entry.sectorCount = ReadLe64(s, 40);
    return true;
}

bool GetExFatBootSector(CDRSectorReader* reader, tagDISK_PARTITION_TABLE_EX& entry, tagExFat_BPB& bpb,
                        unsigned bytesPerSector, const unsigned char* sector, bool fromScan)
{
    std::vector<uint8_t> own;
    ByteSpan s = SectorOf(reader, entry.startSector, bytesPerSector, sector, own);
    eExfatTest result = TestExfat(s, bytesPerSector);
    // Only for a sector read from disk, since given bytes have no following sector to read.
    if (result == eExfatTest::ClusterCount && !sector) {
        s = SectorOf(reader, entry.startSector + kExfatBackupDistance, bytesPerSector, nullptr, own);
        result = TestExfat(s, bytesPerSector);
    }
    if (result != eExfatTest::Pass) return false;
    // The copy comes from the backup when it was read, while entry.startSector keeps the main
    // sector's position.
    std::memcpy(bpb.bytes, s.data + kExfatCopyOffset, kBootCopyBytes);
    if (fromScan) entry.sectorCount = ReadLe64(s, 72);
    return entry.sectorCount < kExfatCountLimit;
}

int CheckFindPartitionPub(const LOST_PARTITION_PARA& known, const LOST_PARTITION_PARA& candidate,
                          unsigned long long tolerance)
{
    const uint64_t a = known.entry.sectorCount;
    const uint64_t b = candidate.entry.sectorCount;
    // Example: known 1000 sectors, candidate 1003, tolerance 2 gives -1 before any type is looked
    // at.
    if ((a > b ? a - b : b - a) > tolerance) return -1;
    const int type = NormalisedType(candidate.entry.type);
    const uint64_t start = candidate.entry.startSector;
    const uint64_t knownStart = known.entry.startSector;
    bool atPosition = false;
    bool same = false;
    if (type == kPartitionTypeExfat) {
        atPosition = start == knownStart || start == knownStart + kExfatBackupDistance;
        same = SameFields(known, candidate, kExfatFields);
    } else if (type == kPartitionTypeFat32) {
        // The FAT32 backup lies at the distance the candidate stores at boot offset 50.
        atPosition = start == knownStart || start == knownStart + BootField(candidate, 50, 2);
        same = SameFields(known, candidate, kFat32Fields);
    } else if (type == kPartitionTypeNtfs) {
        // The NTFS backup position is the known start plus the known sector count.
        atPosition = start == knownStart || start == knownStart + a;
        same = SameFields(known, candidate, kNtfsFields) &&
               (tolerance != 0 || SameFields(known, candidate, kNtfsExactFields));
    } else {
        return -1;
    }
    // A type mismatch counts like differing fields: 1 at a matching position, else -1.
    if (NormalisedType(known.entry.type) != type || !same) return atPosition ? 1 : -1;
    return atPosition ? 2 : 3;
}

void CopyPartitionInfo(IDRInformation* target, IDRInformation* source)
{
    if (!target || !source) return;
    CopyPartitionInfoNodes(*source, *target, eGuidCopy::AllWithDevice);
}

}  // namespace NORV
