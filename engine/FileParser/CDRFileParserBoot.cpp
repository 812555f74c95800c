#include "FileParser/CDRFileParserBoot.h"

#include <algorithm>
#include <cstring>

#include "BootSignature.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"
#include "NtfsBootView.h"

namespace NORV {

std::atomic<long long> g_ntfsNode{0};

namespace {

constexpr unsigned long long kNodeDistance = 512;
// The least volume the scan takes for NTFS.
constexpr uint64_t kMinTotalSectors = 8193;
// Bytes of the boot sector handed to the file-system registry.
constexpr uint16_t kBootPieceBytes = 99;
// The sector after a primary boot sector holds the boot loader's UTF-16 "BOOT" at offset 2.
constexpr unsigned char kLoaderText[8] = {0x42, 0x00, 0x4F, 0x00, 0x4F, 0x00, 0x54, 0x00};
constexpr size_t kLoaderTextOffset = 2;
constexpr char kRecordName[] = "NTFS";

// The parameter block of a sector of at least 512 bytes.
CNtfsBootView BlockOf(const unsigned char* sector)
{
    return *CNtfsBootView::FromBlock(ByteSpan(sector + CNtfsBootView::kBlockOffset, CNtfsBootView::kBlockBytes));
}

}  // namespace

bool IsNtfsBootSector(unsigned char* sector, int sectorSize, unsigned long long remaining)
{
    // Sectors below 512 bytes cannot hold a boot sector; the test reads its first 512 bytes.
    if (!sector || sectorSize < static_cast<int>(kBootSectorBytes)) return false;
    const ByteSpan bytes(sector, kBootSectorBytes);
    const CNtfsBootView boot = BlockOf(sector);
    if (!HasBootSignature(bytes) || boot.BytesPerSector() != sectorSize || !HasBootJumpNop(bytes) ||
        !boot.HasExtendedSignature() || boot.TotalSectors() < kMinTotalSectors) {
        return false;
    }
    return boot.TotalSectors() < remaining / boot.BytesPerSector();
}

CDRFileParserBoot::CDRFileParserBoot(unsigned long long startOffset, unsigned long long typeId, void* context,
                                     GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_BOOT, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    g_ntfsNode.fetch_add(1, std::memory_order_relaxed);
}

CDRFileParserBoot::~CDRFileParserBoot() { g_ntfsNode.fetch_sub(1, std::memory_order_relaxed); }

int CDRFileParserBoot::GetFileSystemType() { return kFileSystemNtfs; }

unsigned long long CDRFileParserBoot::GetReadUnit(int bytesPerSector) const
{
    return ReadUnitOf(bytesPerSector) == 0 ? 0 : 2ull * static_cast<unsigned>(bytesPerSector);
}

int CDRFileParserBoot::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < static_cast<int>(kBootSectorBytes)) return PARSER_CONFIDENCE_NONE;
    const ByteSpan bytes(data, static_cast<size_t>(len));
    const CNtfsBootView boot = BlockOf(data);
    const uint16_t sectorSize = boot.BytesPerSector();
    if (!CNtfsBootView::IsSectorBytes(sectorSize)) return PARSER_CONFIDENCE_NONE;
    if (sectorSize == kBootSectorBytes && !HasBootSignature(bytes)) return PARSER_CONFIDENCE_NONE;
    if (!HasBootJumpNop(bytes) || !boot.HasExtendedSignature()) return PARSER_CONFIDENCE_NONE;
    // A larger sector may run past the window; its end is then not tested.
    if (sectorSize == kBootSectorBytes || len < sectorSize || HasBootSignatureAnywhere(bytes, sectorSize)) return 2;
    return PARSER_CONFIDENCE_NONE;
}

int CDRFileParserBoot::StartParse()
{
    int sectorSize = 0;
    IDRShareMemory* window = OpenSectorParse(PARSER_STAT_NEED_DATA, true, sectorSize);
    if (!window || !PlanSectorRead(*window, sectorSize)) return m_nParserStat;
    const unsigned long long sector = static_cast<unsigned long long>(sectorSize);
    tagWindowBytes bytes;
    if (!NeedBytesAtOffset(*window, 2 * sector, bytes)) return m_nParserStat;
    LearnDeviceSize(*window);
    const unsigned long long deviceRemaining = DeviceBytesFrom(m_nCurOffset);
    m_nMaxFileSize = deviceRemaining;
    m_nNodeDistance = 4 * std::min<unsigned long long>(deviceRemaining / 8192, 0xFFFFFFF0ull) + 8;
    unsigned char* boot = bytes.buffer + bytes.position;
    // The sector must lie on the device; the volume it describes may begin
    // here (a primary boot sector) or end here (the backup boot sector).
    const bool found =
        deviceRemaining >= sector && IsNtfsBootSector(boot, sectorSize, ~0ull) && !RepeatsSectorBefore(bytes, sector);
    m_bReadPlanned = false;
    if (!found || !AppendRecords(boot, sector, deviceRemaining)) {
        EndParse(PARSER_STAT_END);
        return m_nParserStat;
    }
    EndParse(PARSER_STAT_COMPLETE);
    return m_nParserStat;
}

bool CDRFileParserBoot::AppendRecords(const unsigned char* boot, unsigned long long sectorSize,
                                      unsigned long long deviceRemaining)
{
    const unsigned long long bootSector = m_nCurOffset / sectorSize;
    const unsigned long long totalSectors = BlockOf(boot).TotalSectors();
    // The size is taken from a count that fits the device (forward) or lies
    // before the sector (backward), so the product fits.
    const unsigned long long sizeBytes = totalSectors * sectorSize;
    m_nNodeIndex = bootSector;
    // The backup boot sector lies just past the volume's sectors: the volume
    // would begin that many sectors before it.
    m_nParentIndex = bootSector >= totalSectors ? bootSector - totalSectors : kNoIndex;
    if (totalSectors < deviceRemaining / sectorSize &&
        !AppendRootRecord(kFileSystemNtfs, kRecordName, sizeBytes, bootSector, bootSector, boot, kBootPieceBytes)) {
        return false;
    }
    const unsigned char* next = boot + sectorSize;
    if (m_nParentIndex != kNoIndex && std::memcmp(next + kLoaderTextOffset, kLoaderText, sizeof(kLoaderText)) != 0) {
        AppendRootRecord(kFileSystemNtfs, kRecordName, sizeBytes, bootSector, m_nParentIndex, boot, kBootPieceBytes);
    }
    if (m_vecFileInfos.empty()) return false;
    m_nConfirmOffset = m_nCurOffset;
    return true;
}

extern "C" IDRFileParser* CreateFileParserBoot(void* para) { return CreateStructureParser<CDRFileParserBoot>(para); }

}  // namespace NORV
