/*
 * Turns each APFS volume superblock found in the raw sectors into one root record. CheckFileFormat
 * only rates a buffer. StartParse waits for a whole 4096-byte block, learns the device size, finds
 * the container holding the block's position and hands both to AppendRecord. AppendRecord
 * registers the volume with that container unless it is listed there already. It then appends the
 * root record and sets the confirm offset and node index that GetConfirmOffset and the scan read
 * back.
 */
#include "FileParser/CDRFileParserSuperBlock.h"

#include <cstring>
#include <string>

#include "APFS/CDRApfsNodeView.h"
#include "APFS/CDRApfsObjectView.h"
#include "APFS/CDRApfsVolumeSuperblockView.h"
#include "APFS/IDRApfsContainer.h"
#include "Device/IDRDevice.h"
#include "FileParser/IDRShareMemory.h"
#include "FileSystem/IDRFileSystem.h"

namespace NORV {

namespace {

constexpr unsigned long long kNodeDistance = 512;
// The bytes the parser waits for: one block of the smallest size.
constexpr unsigned long long kBlockBytes = 4096;
constexpr char kUnnamed[] = "APFS";

}  // namespace

CDRFileParserSuperBlock::CDRFileParserSuperBlock(unsigned long long startOffset, unsigned long long typeId,
                                                 void* context, GetShareBufferFunc getShareBuffer,
                                                 NotifyParserStatFunc notifyParserStat)
    : CDRStructureParser(startOffset, typeId, FILE_PARSER_TYPE_BOOT, context, getShareBuffer, notifyParserStat,
                         kNodeDistance, kNoIndexType)
{
    m_staticMemorySize.fetch_add(sizeof(*this), std::memory_order_relaxed);
}

CDRFileParserSuperBlock::~CDRFileParserSuperBlock()
{
    m_staticMemorySize.fetch_sub(sizeof(*this), std::memory_order_relaxed);
}

int CDRFileParserSuperBlock::GetFileSystemType() { return kFileSystemApfs; }

int CDRFileParserSuperBlock::CheckFileFormat(unsigned char* data, int len, long long&, long long)
{
    if (!data || len < 512) return PARSER_CONFIDENCE_NONE;
    const ByteSpan bytes(data, static_cast<size_t>(len));
    const std::optional<CDRApfsObjectView> object = CDRApfsObjectView::From(bytes);
    if (!object || !CDRApfsVolumeSuperblockView::From(bytes)) return PARSER_CONFIDENCE_NONE;
    // The storage bits stay in the comparison, so only an object whose type and storage kind
    // together equal kApfsTypeFs is rated certain.
    const bool virtualVolume = (object->Type() & (kApfsObjTypeMask | CDRApfsNodeView::kStorageMask)) == kApfsTypeFs;
    return virtualVolume ? PARSER_CONFIDENCE_CERTAIN : PARSER_CONFIDENCE_NONE;
}

int CDRFileParserSuperBlock::StartParse()
{
    int sectorSize = 0;
    IDRShareMemory* window = OpenSectorParse(PARSER_STAT_NEED_DATA, true, sectorSize);
    // When the window or the read plan is not ready, the current parser state is returned
    // unchanged. The same happens below until the whole block is available.
    if (!window || !PlanSectorRead(*window, sectorSize)) return m_nParserStat;
    tagWindowBytes bytes;
    if (!NeedBytesAtOffset(*window, kBlockBytes, bytes)) return m_nParserStat;
    m_bReadPlanned = false;
    // This must run before AppendRecord, which sizes the volume from m_deviceSize.
    LearnDeviceSize(*window);
    // Adopt takes the reference GetDevice returns, so it is released when held leaves scope. The
    // dynamic_cast yields null for a device that is not an IDRDevice.
    CDRRefPtr<IDRUnknown> held = CDRRefPtr<IDRUnknown>::Adopt(window->GetDevice());
    // The volume registers with the container it lies in, not with the device's first one.
    CDRRefPtr<IDRApfsContainer> container = CDRRefPtr<IDRApfsContainer>::Adopt(
        GetApfsContainerHolding(dynamic_cast<IDRDevice*>(held.Get()), m_nNodePosition));
    // The block starts at the window's current position inside its buffer, and the outcome decides
    // between COMPLETE and END.
    const bool made = AppendRecord(bytes.buffer + bytes.position, container.Get(), sectorSize);
    EndParse(made ? PARSER_STAT_COMPLETE : PARSER_STAT_END);
    return m_nParserStat;
}

bool CDRFileParserSuperBlock::AppendRecord(const unsigned char* block, IDRApfsContainer* container,
                                           unsigned long long sectorSize)
{
    const ByteSpan bytes(block, kBlockBytes);
    const std::optional<CDRApfsVolumeSuperblockView> volume = CDRApfsVolumeSuperblockView::From(bytes);
    const std::optional<CDRApfsObjectView> object = CDRApfsObjectView::From(bytes);
    if (!volume || !object) return false;
    unsigned long long start = 0;
    if (container) {
        // Without a container the volume is taken to start at byte 0 of the device.
        start = container->GetFsStartOffset();
        apfs_uuid_fs record{};
        std::memcpy(record.uuid, volume->Uuid().data, sizeof(record.uuid));
        record.superblockOffsetBytes = m_nNodePosition;
        record.volumeOid = object->ObjectId();
        // The container lists its live volumes when it is built: this one
        // stands registered already. Any other copy of a registered volume,
        // or an index out of range, is refused.
        const char* uuid = reinterpret_cast<const char*>(record.uuid);
        // A superblock found at the very offset the container already lists for this UUID needs no
        // SetSuperBlock call.
        const bool listedHere = container->GetFSOffsetFromUUID(0, uuid) == static_cast<int64_t>(m_nNodePosition);
        if (!listedHere && container->SetSuperBlock(static_cast<int>(volume->FsIndex()), record) <= 0) return false;
    }
    const std::string named = volume->VolumeName();
    const std::string name = named.empty() ? kUnnamed : named;
    // A device of 1,000,000 bytes with a volume start of 40,960 gives 959,040 bytes, and 512-byte
    // sectors put the start at sector 80. A start past the device's end gives 0 instead of
    // wrapping.
    const unsigned long long sizeBytes = m_deviceSize > start ? m_deviceSize - start : 0;
    const unsigned long long startSector = start / sectorSize;
    if (!AppendRootRecord(kFileSystemApfs, name.c_str(), sizeBytes, startSector, startSector, block,
                          CDRApfsVolumeSuperblockView::kKeptBytes)) {
        return false;
    }
    // The superblock's position becomes the confirmed offset and its sector the node index.
    // kNoIndex marks the record as a root without a parent.
    m_nConfirmOffset = m_nCurOffset;
    m_nNodeIndex = m_nCurOffset / sectorSize;
    m_nParentIndex = kNoIndex;
    return true;
}

extern "C" IDRFileParser* CreateFileParserSuperBlock(void* para)
{
    return CreateStructureParser<CDRFileParserSuperBlock>(para);
}

}  // namespace NORV
