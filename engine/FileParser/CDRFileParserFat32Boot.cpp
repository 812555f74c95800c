/*
 * Recognises FAT32 boot sectors in raw data and turns each one into file-system root records.
 * CheckFileFormat grades a candidate from its BIOS parameter block, its jump bytes and its boot
 * signature. Once StartParse holds a whole sector at the current offset, it applies the fuller
 * IsFat32BootSector test. AppendRecords then adds a record for the volume that begins at that
 * sector, and possibly a second one for the volume it would be the backup of. The parse ends as
 * COMPLETE when records were added and as END otherwise.
 */
#include "FileParser/CDRFileParserFat32Boot.h"

#include "BootSignature.h"
#include "Fat32BootView.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

// Counts live instances: the constructor increments it and the destructor decrements it.
std::atomic<long long> g_fat32Node{0};

namespace {

// Boot nodes are spaced by one 512-byte sector.
constexpr unsigned long long kNodeDistance = 512;
// Bytes of the boot sector handed to the file-system registry.
constexpr uint16_t kBootPieceBytes = 98;
constexpr char kRecordName[] = "Fat32";

// The parameter block view is cut at a fixed offset inside the sector, so callers must pass at
// least kBootSectorBytes bytes.
std::optional<CFat32BootView> BpbOf(const unsigned char* sector)
{
    return CFat32BootView::FromBlock(ByteSpan(sector + CFat32BootView::kBlockOffset, CFat32BootView::kBlockBytes));
}

// FAT32 type text, the extended boot signature, and one or two FAT copies.
bool HasFat32Fields(const CFat32BootView& bpb)
{
    return bpb.NamesFat32() && bpb.ExtendedSignature() == CFat32BootView::kExtendedSignature &&
           (bpb.FatCount() == 1 || bpb.FatCount() == 2);
}

}  // namespace

// The third argument is ignored. The sector must hold at least kBootSectorBytes bytes, and its BPB
// must claim exactly sectorSize bytes per sector.
bool IsFat32BootSector(unsigned char* sector, int sectorSize, unsigned long long)
{
    if (!sector || sectorSize < static_cast<int>(kBootSectorBytes)) return false;
    const ByteSpan bytes(sector, static_cast<size_t>(sectorSize));
    const CFat32BootView bpb = *BpbOf(sector);
    // Sectors per track and heads below 256.
    return HasBootSignatureAnywhere(bytes, bytes.size) && HasFat32Fields(bpb) && bpb.BytesPerSector() == sectorSize &&
           HasBootJumpNop(bytes) && bpb.SectorsPerTrack() < 256 && bpb.Heads() < 256 && bpb.ReservedIsZero();
}

CDRFileParserFat32Boot::CDRFileParserFat32Boot(unsigned long long startOffset, unsigned long long typeId, void* context,
                                               GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_BOOT, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    g_fat32Node.fetch_add(1, std::memory_order_relaxed);
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserFat32Boot::~CDRFileParserFat32Boot()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
    g_fat32Node.fetch_sub(1, std::memory_order_relaxed);
}

int CDRFileParserFat32Boot::GetFileSystemType() { return kFileSystemFat32; }

// Example: a 512-byte sector needs the signature at its end and rates certain. A 4096-byte sector
// seen through a 2048-byte window rates 3. A complete 4096-byte sector needs the signature
// somewhere within its first 4096 bytes.
int CDRFileParserFat32Boot::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < static_cast<int>(kBootSectorBytes)) return PARSER_CONFIDENCE_NONE;
    const ByteSpan bytes(data, static_cast<size_t>(len));
    const CFat32BootView bpb = *BpbOf(data);
    const uint16_t sectorSize = bpb.BytesPerSector();
    if (!CFat32BootView::IsSectorBytes(sectorSize)) return PARSER_CONFIDENCE_NONE;
    if (sectorSize == kBootSectorBytes && !HasBootSignature(bytes)) return PARSER_CONFIDENCE_NONE;
    if (!HasFat32Fields(bpb) || !HasBootJumpNop(bytes)) return PARSER_CONFIDENCE_NONE;
    if (sectorSize == kBootSectorBytes) return PARSER_CONFIDENCE_CERTAIN;
    // A larger sector may run past the window; its end is then not tested.
    if (len < sectorSize) return 3;
    // The signature may lie anywhere in a large sector, not only at its end.
    return HasBootSignatureAnywhere(bytes, sectorSize) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserFat32Boot::StartParse()
{
    int sectorSize = 0;
    IDRShareMemory* window = OpenSectorParse(PARSER_STAT_NEED_DATA, true, sectorSize);
    if (!window || !PlanSectorRead(*window, sectorSize)) return m_nParserStat;
    const unsigned long long sector = static_cast<unsigned long long>(sectorSize);
    tagWindowBytes bytes;
    // Without a full sector at the current offset, the parse returns its current state and waits
    // for data.
    if (!NeedBytesAtOffset(*window, sector, bytes)) return m_nParserStat;
    LearnDeviceSize(*window);
    // The volume may extend to the end of the device, so the maximum size is measured from this
    // offset.
    m_nMaxFileSize = DeviceBytesFrom(m_nCurOffset);
    unsigned char* boot = bytes.buffer + bytes.position;
    // A sector accepted by the full test is still rejected when RepeatsSectorBefore holds for it.
    const bool found = IsFat32BootSector(boot, sectorSize) && !RepeatsSectorBefore(bytes, sector);
    m_bReadPlanned = false;
    EndParse(found && AppendRecords(boot, sector) ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
    return m_nParserStat;
}

bool CDRFileParserFat32Boot::AppendRecords(const unsigned char* boot, unsigned long long sectorSize)
{
    const CFat32BootView bpb = *BpbOf(boot);
    // The boot sector's number on the device. For example, byte 1048576 with 512-byte sectors
    // gives sector 2048.
    const unsigned long long bootSector = m_nCurOffset / sectorSize;
    // A 32-bit count times a sector of at most 32 KiB fits 64 bits.
    const unsigned long long sizeBytes = static_cast<unsigned long long>(bpb.TotalSectors()) * sectorSize;
    // The first record is for the volume this sector begins, so it has no parent.
    m_nParentIndex = kNoIndex;
    if (!AppendRootRecord(kFileSystemFat32, kRecordName, sizeBytes, bootSector, bootSector, boot, kBootPieceBytes)) {
        return false;
    }
    // GetConfirmOffset reports this position.
    m_nConfirmOffset = m_nCurOffset;
    m_nNodeIndex = bootSector;
    // A backup boot sector lies this many sectors after its volume's start.
    const unsigned long long backupField = bpb.BackupBootSector();
    // This record treats the sector as the backup boot sector. For example, at sector 2054 with a
    // backup field of 6, the volume would start at sector 2048. Without the test, a field larger
    // than the sector number would wrap below zero.
    if (bootSector >= backupField) {
        m_nParentIndex = bootSector - backupField;
        AppendRootRecord(kFileSystemFat32, kRecordName, sizeBytes, m_nParentIndex, m_nParentIndex, boot,
                         kBootPieceBytes);
    }
    return true;
}

extern "C" IDRFileParser* CreateFileParserFat32Boot(void* para)
{
    // Construction is delegated to the shared structure-parser factory.
    return CreateStructureParser<CDRFileParserFat32Boot>(para);
}

}  // namespace NORV
