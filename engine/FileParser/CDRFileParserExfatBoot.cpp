#include "FileParser/CDRFileParserExfatBoot.h"

#include <cstring>

#include "BootSignature.h"
#include "ExfatBootView.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

constexpr unsigned long long kNodeDistance = 512;
// The backup boot region begins this many sectors into the volume.
constexpr unsigned long long kBackupBootSector = 12;
// Bytes of the boot sector handed to the file-system registry.
constexpr uint16_t kBootPieceBytes = 118;
constexpr char kRecordName[] = "Exfat";
constexpr uint8_t kJumpSecondByte = 0x76;
constexpr size_t kJumpSecondOffset = 1;
constexpr size_t kNameOffset = 3;
constexpr char kName[] = "EXFAT";

// Jump, name, a root cluster inside the heap and a heap after the FAT. The
// boot view has bounded the cluster at 32 MiB and fitted the clusters into
// the volume behind the heap offset.
bool HasExfatGeometry(const unsigned char* sector, const CExfatBootView& boot)
{
    if (sector[kJumpSecondOffset] != kJumpSecondByte || std::memcmp(sector + kNameOffset, kName, 5) != 0) {
        return false;
    }
    if (boot.ClusterCount() <= boot.RootCluster()) return false;
    return boot.HeapOffsetSectors() >=
           static_cast<uint64_t>(boot.FatOffsetSectors()) + static_cast<uint64_t>(boot.FatLengthSectors());
}

// The engine's boot view accepts the sector (its own range tests), and the
// parser's geometry tests pass.
bool PassesBootTests(const unsigned char* sector, size_t len, unsigned long long& sectorSize)
{
    const std::optional<CExfatBootView> boot = CExfatBootView::FromVolume(ByteSpan(sector, len));
    if (!boot) return false;
    sectorSize = 1ull << boot->SectorShift();
    return HasExfatGeometry(sector, *boot);
}

}  // namespace

bool IsExfatBootSector(unsigned char* sector, int sectorSize, unsigned long long)
{
    if (!sector || sectorSize < static_cast<int>(ondisk::kBootSectorBytes)) return false;
    const ByteSpan bytes(sector, static_cast<size_t>(sectorSize));
    unsigned long long named = 0;
    return ondisk::HasBootSignatureAnywhere(bytes, bytes.size) && PassesBootTests(sector, bytes.size, named) &&
           named == static_cast<unsigned long long>(sectorSize);
}

CDRFileParserExfatBoot::CDRFileParserExfatBoot(unsigned long long startOffset, unsigned long long typeId, void* context,
                                               GetShareBufferFunc getShareBuffer, NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_BOOT, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserExfatBoot::~CDRFileParserExfatBoot()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
}

int CDRFileParserExfatBoot::GetFileSystemType() { return kFileSystemExfat; }

int CDRFileParserExfatBoot::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < static_cast<int>(ondisk::kBootSectorBytes)) return PARSER_CONFIDENCE_NONE;
    const ByteSpan bytes(data, static_cast<size_t>(len));
    unsigned long long sectorSize = 0;
    if (!PassesBootTests(data, ondisk::kBootSectorBytes, sectorSize)) return PARSER_CONFIDENCE_NONE;
    const bool signature = ondisk::HasBootSignature(bytes);
    if (sectorSize == ondisk::kBootSectorBytes) return signature ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
    // A larger sector may run past the window; its end is then not tested.
    if (static_cast<unsigned long long>(len) < sectorSize) return 3;
    return ondisk::HasBootSignatureAnywhere(bytes, sectorSize) ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserExfatBoot::StartParse()
{
    int sectorSize = 0;
    IDRShareMemory* window = OpenSectorParse(PARSER_STAT_NEED_DATA, true, sectorSize);
    if (!window || !PlanSectorRead(*window, sectorSize)) return m_nParserStat;
    const unsigned long long sector = static_cast<unsigned long long>(sectorSize);
    tagWindowBytes bytes;
    if (!NeedBytesAtOffset(*window, sector, bytes)) return m_nParserStat;
    m_bReadPlanned = false;
    unsigned char* boot = bytes.buffer + bytes.position;
    const bool found = IsExfatBootSector(boot, sectorSize) && !RepeatsSectorBefore(bytes, sector);
    EndParse(found && AppendRecords(boot, sector) ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
    return m_nParserStat;
}

bool CDRFileParserExfatBoot::AppendRecords(const unsigned char* boot, unsigned long long sectorSize)
{
    const CExfatBootView view = *CExfatBootView::FromVolume(ByteSpan(boot, static_cast<size_t>(sectorSize)));
    const unsigned long long bootSector = m_nCurOffset / sectorSize;
    // The view caps the sector at 4 KiB; a length that would wrap stays at what fits.
    const unsigned long long length = view.VolumeLengthSectors();
    const unsigned long long sizeBytes = length > ~0ull / sectorSize ? ~0ull : length * sectorSize;
    m_nParentIndex = kNoIndex;
    if (!AppendRootRecord(kFileSystemExfat, kRecordName, sizeBytes, bootSector, bootSector, boot, kBootPieceBytes)) {
        return false;
    }
    m_nNodeIndex = bootSector;
    if (bootSector >= kBackupBootSector) {
        m_nParentIndex = bootSector - kBackupBootSector;
        if (AppendRootRecord(kFileSystemExfat, kRecordName, sizeBytes, m_nParentIndex, m_nParentIndex, boot,
                             kBootPieceBytes)) {
            m_nNodeIndex = m_nParentIndex;
        }
    }
    m_nConfirmOffset = m_nCurOffset;
    return true;
}

extern "C" IDRFileParser* CreateFileParserExfatBoot(void* para)
{
    return CreateStructureParser<CDRFileParserExfatBoot>(para);
}

}  // namespace NORV
